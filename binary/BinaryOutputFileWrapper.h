#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include <rayfold/binary/AntennaData.h>
#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/Diagnostics.h>
#include <rayfold/binary/DirectoryLoad.h>
#include <rayfold/binary/Instances.h>
#include <rayfold/binary/Locations.h>
#include <rayfold/binary/ReadFailure.h>
#include <rayfold/binary/ResultType.h>

namespace tarvix::GCTP {
class Transform;
}

namespace tarvix::binary {

// One path results file, the receiver points it holds (inclusive range) and the element and
// instance counts of its header. The stream is suspended while the file is not among the
// wrapper's open files.
struct PathsCacheEntry {
    uint32_t firstPoint = 0;
    uint32_t lastPoint = 0;
    std::unique_ptr<BinaryStream> stream;
    uint16_t txElementCount = 0;
    uint16_t rxElementCount = 0;
    uint16_t instanceCount = 0;
    uint64_t lastUse = 0;  // the wrapper's use count when the stream was last handed out
};

// A stationary locations file of the pair. The build reads it whole but keeps only its fields
// before the values: its values and locations are taken from the directory's load on the first
// lookup that needs them, so that a pair of many points holds none of them unless asked.
struct StationaryLocationSet {
    uint32_t startPoint = 0;
    uint32_t stopPoint = 0;
    std::string path;
    size_t locationCount = 0;  // locations the build read; fewer than the range when cut short
    StationaryLocations set;   // the fields before the values
    size_t locationFile = 0;   // its position in the index's locationFiles
    bool loaded = false;       // whole is looked up
    const StationaryLocations* whole = nullptr;  // with values and locations; null: unreadable
};

struct TimeSeriesLocationSet {
    float startTime = 0.0f;
    float stopTime = 0.0f;
    TimeSeriesLocations set;
};

// The cached results of one transmitter/receiver set pair: the open path results files by
// receiver point range, the location sets, the single-point side's location, the instance
// records, both antennas and the projections. Built once, on construction; isValid() tells
// whether the build succeeded. Owns every file it keeps open; a failed build keeps none.
class BinaryOutputFileWrapper {
  public:
    // Path results files open at once; the least recently used is suspended to open another,
    // so a pair split over any number of files holds at most this many descriptors.
    static constexpr size_t maxOpenPathFiles = 64;

    // Builds the cache of the pair (txSetId, rxSetId); txPoint or rxPoint selects one point of
    // the single-point side (-1: none). Every message of the build and every diagnostic of the
    // files read, now or by later queries, goes to diagnostics, which must outlive the wrapper.
    // pathReads: how the path results files will be read (Forward for a walk in point order:
    // gzip files then hold no access points). Throws nothing but std::bad_alloc.
    BinaryOutputFileWrapper(const QString& indexPath, BuildMode buildMode, int32_t txSetId,
                            int32_t rxSetId, int32_t txPoint, int32_t rxPoint,
                            Diagnostics& diagnostics = standardOutputDiagnostics(),
                            ReadPattern pathReads = ReadPattern::Anywhere);
    // The same over a directory's load shared with other pairs (BuildMode::BinaryIndex): the
    // build reads only the pair's path results files and tells every message it would tell
    // having read the others itself.
    BinaryOutputFileWrapper(std::shared_ptr<const DirectoryLoad> load, int32_t txSetId,
                            int32_t rxSetId, int32_t txPoint, int32_t rxPoint,
                            Diagnostics& diagnostics = standardOutputDiagnostics(),
                            ReadPattern pathReads = ReadPattern::Anywhere);
    // The earlier form: messages collects the build's messages, separated by "\n" (null: they
    // go to standard output); the diagnostics of the files read go to standard output.
    BinaryOutputFileWrapper(const QString& indexPath, BuildMode buildMode, int32_t txSetId,
                            int32_t rxSetId, int32_t txPoint, int32_t rxPoint, QString* messages);
    BinaryOutputFileWrapper(const QString& indexPath, int32_t buildMode, int32_t txSetId,
                            int32_t rxSetId, int32_t txPoint, int32_t rxPoint, QString* messages);
    ~BinaryOutputFileWrapper();
    BinaryOutputFileWrapper(const BinaryOutputFileWrapper&) = delete;
    BinaryOutputFileWrapper& operator=(const BinaryOutputFileWrapper&) = delete;

    bool isValid() const { return valid_; }
    // After a failed build: the file at fault and why. A file that could not be opened or read
    // says what its stream found ("No such file or directory", "cut short: 80 of 88 bytes"); the
    // index stands for the set when its contents fail the pair (a pair not listed, a gap). Empty
    // when the build succeeded, when the arguments were at fault, and after the silent failures
    // of a text index build.
    const ReadFailure& buildFailure() const { return buildFailure_; }
    // The files the pair is read from when they are held in memory; null: those on disk.
    const HeldFiles* heldFiles() const { return load_ ? load_->heldFiles() : nullptr; }

    // Appends text to *messages (after a "\n" unless it is empty), or prints it as one line.
    static void reportMessage(QString* messages, const QString& text);
    // Joins the parts from position n (1-based) onward with single blanks into one, so that the
    // list has n parts; fewer parts are left alone.
    static void joinTail(QStringList& parts, int n);

    // lastPoint of the last range + 1; 0 when not valid.
    uint32_t receiverPointCount() const;
    // The entry whose range holds the point; null when none or not valid.
    const PathsCacheEntry* entryForPoint(uint32_t point) const;
    // The stream of the range holding the point, opened again if it was suspended (not open,
    // with its failureReason, when the file changed or no longer opens); null when no range
    // holds the point or the build failed.
    BinaryStream* streamForPoint(uint32_t point);
    // Path results files open now.
    size_t openPathFileCount() const { return openPathFiles_; }
    // Location (point - startPoint) of the first stationary set whose range holds the point.
    // Reads that set's locations on first use and keeps them until the cache is cleared.
    const StationaryLocation* locationOfPoint(uint32_t point) const;
    // The first stationary set whose range holds the point; null when none or not valid.
    const StationaryLocationSet* stationarySetOfPoint(uint32_t point) const;
    // The selected location of the single-point side; null when there is none.
    const StationaryLocation* singlePointLocation() const;
    // Text index only (buildMode 20): the file under key, empty when missing; " " otherwise.
    QString inputPowerFile(int32_t key) const;

    const AntennaData& txAntenna() const { return txAntenna_; }
    const AntennaData& rxAntenna() const { return rxAntenna_; }
    const std::vector<InstanceRecord>& instances() const { return instances_; }
    // The local frame (azimuthal equidistant on the index origin, WGS 84); null when none.
    GCTP::Transform* projection() const { return projection_.get(); }
    // The UTM projection of a zone (scale 0.9996, WGS 84), made on first use and kept until the
    // cache is cleared. Throws GCTP::InvalidParameter for a zone outside -60..-1, 1..60.
    GCTP::Transform& utmTransformFor(int8_t zone);
    const std::map<int8_t, std::unique_ptr<GCTP::Transform>>& utmTransforms() const {
        return utmTransforms_;
    }

    BuildMode buildMode() const { return buildMode_; }
    // The kind of the pair's path results; after a failed build, the kind found before the
    // failure (Unknown when none was).
    PathKind pathKind() const { return pathKind_; }
    int32_t txSetId() const { return txSetId_; }
    int32_t rxSetId() const { return rxSetId_; }
    int32_t txPoint() const { return txPoint_; }
    int32_t rxPoint() const { return rxPoint_; }
    char locationKind() const { return locationKind_; }
    int32_t singleSidePointCount() const { return singleSidePointCount_; }
    // The index as the build read it; empty before a binary index build.
    const BinaryIndex& index() const;
    const std::vector<PathsCacheEntry>& pathsCache() const { return pathsCache_; }
    const std::vector<StationaryLocationSet>& stationaryLocations() const {
        return stationaryLocations_;
    }
    const std::vector<TimeSeriesLocationSet>& timeSeriesLocations() const {
        return timeSeriesLocations_;
    }
    const std::map<int32_t, QString>& inputPowerFiles() const { return inputPowerFiles_; }

    // Clears the cache and fills it by buildMode; a failed build releases what it opened but
    // keeps the path kind it found. Messages go to the wrapper's diagnostics.
    bool buildCache();
    bool buildCacheFromIndexFile();
    // Reports nothing: every failure is silent.
    bool buildCacheFromTextIndex();
    // Closes every path results file and drops the locations, antennas and projections.
    void clearCache();

  private:
    // Each build fills the cache through the wrapper's own steps below.
    friend class CacheFromIndexFile;
    friend class CacheFromTextIndex;

    enum class CacheCheck { Continuous, Empty, NotFromZero, Gap };
    // Sorts the ranges by firstPoint and checks that they run from 0 without gaps.
    // onJunction(previous lastPoint, firstPoint - 1) is called for each junction before it is
    // judged.
    CacheCheck checkPathsCache(const std::function<void(uint32_t, uint32_t)>& onJunction = nullptr);

    BinaryOutputFileWrapper(const QString& indexPath, BuildMode buildMode, int32_t txSetId,
                            int32_t rxSetId, int32_t txPoint, int32_t rxPoint,
                            std::unique_ptr<Diagnostics> ownSink);
    void build();

    // Whether the diagnostics look at the build's messages; when not, none need be made.
    bool reportsBuild() const { return sink_->takes(DiagnosticSource::CacheBuild); }
    // A message of the build to the diagnostics, about file (the index when it is about the set).
    void report(DiagnosticKind kind, const QString& text, const QString& file,
                const std::string& reason = {});
    // A message that ends the build: file at fault (may be empty) and why. Returns false.
    bool fail(DiagnosticKind kind, const QString& text, const QString& file,
              const std::string& reason);
    // Opens path for reading with the wrapper's diagnostics; false when it is not open.
    bool openForReading(BinaryStream& stream, const QString& path);
    // Suspends the open path results stream used least recently.
    void suspendLeastRecentlyUsed();
    // Appends the entry of a path results file the build opened; beyond the open limit, its
    // stream is suspended.
    void addPathsEntry(PathsCacheEntry entry);

    std::unique_ptr<Diagnostics> ownSink_;  // the earlier form's adapter
    Diagnostics* sink_ = nullptr;
    ReadFailure buildFailure_;
    bool valid_ = false;
    std::vector<PathsCacheEntry> pathsCache_;
    size_t openPathFiles_ = 0;
    uint64_t useCount_ = 0;
    std::map<int32_t, QString> inputPowerFiles_;
    ReadPattern pathReads_ = ReadPattern::Anywhere;
    QString indexPath_;
    BuildMode buildMode_ = BuildMode::BinaryIndex;
    PathKind pathKind_ = PathKind::Unknown;
    int32_t txSetId_ = 0;
    int32_t rxSetId_ = 0;
    int32_t txPoint_ = -1;
    int32_t rxPoint_ = -1;
    // The directory's files but the path results; the build makes one of its own unless given
    // one to share.
    std::shared_ptr<const DirectoryLoad> load_;
    bool sharesLoad_ = false;
    char locationKind_ = ' ';
    // Lookups load a set's locations; the mutex keeps concurrent lookups apart.
    mutable std::vector<StationaryLocationSet> stationaryLocations_;
    mutable std::mutex locationLoad_;
    std::vector<TimeSeriesLocationSet> timeSeriesLocations_;
    StationaryLocation singlePoint_;
    int32_t singleSidePointCount_ = -1;
    std::vector<InstanceRecord> instances_;
    AntennaData txAntenna_{1};
    AntennaData rxAntenna_{1};
    std::unique_ptr<GCTP::Transform> projection_;
    std::map<int8_t, std::unique_ptr<GCTP::Transform>> utmTransforms_;
};

}  // namespace tarvix::binary
