#pragma once

#include <QString>

namespace tarvix::binary {

class BinaryOutputFileWrapper;
class BinaryStream;

// Fills a wrapper's cache from a binary index: the index itself, the pair's path kind, its
// location, instance and antenna files, then its path results files. Each step reports its own
// failure through the wrapper.
class CacheFromIndexFile {
  public:
    explicit CacheFromIndexFile(BinaryOutputFileWrapper& cache) : w_(cache) {}

    bool build();

  private:
    bool readIndex();
    bool findPathKind();
    int singlePointSidePosition() const;
    bool readLocations(const QString& directory);
    // One location file of the pair. A stationary one is read through one location at a time
    // and kept without its locations, then followed by the single-point side's file when the
    // pair has one; a time-series one (already open on stream) is kept whole.
    bool readStationaryLocations(const QString& path, const QString& name, const QString& directory,
                                 int singleSide);
    void readTimeSeriesLocations(BinaryStream& stream, const QString& path, const QString& name);
    bool readSinglePointSide(const QString& path);
    bool readInstances(const QString& directory);
    bool readAntennas(const QString& directory);
    bool openPathFiles(const QString& directory);
    bool checkPathsCacheReporting();
    // Opens a location, instance or antenna file; reports and fails when it cannot be opened.
    bool openListedFile(BinaryStream& stream, const QString& path);
    // A progress message of the build about file, made only when the diagnostics look at it.
    template <typename Text>
    void note(const QString& file, Text&& text);
    // Reports and fails the build for a listed file whose stream did not open.
    bool failToOpen(const QString& path, const BinaryStream& stream);

    BinaryOutputFileWrapper& w_;
};

}  // namespace tarvix::binary
