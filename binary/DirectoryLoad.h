#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include <rayfold/binary/AntennaData.h>
#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/Diagnostics.h>
#include <rayfold/binary/Instances.h>
#include <rayfold/binary/Locations.h>
#include <rayfold/binary/PathEntryIndex.h>

namespace tarvix::binary {

class GzipChecks;
class HeldFiles;

// One read of a file the index lists: whether it opened (and why not), what its reader reported
// while reading it, in order, and what it read.
template <typename Value>
struct ListedRead {
    bool opened = false;
    std::string failureReason;  // the stream's, when it did not open
    std::vector<Diagnostic> diagnostics;
    std::optional<Value> value;  // when opened
};

// A stationary locations file read through one location at a time: its fields before the values
// and the number of locations it holds.
struct StationaryHead {
    StationaryLocations head;
    size_t locationCount = 0;
};

// What every pair of a results directory shares: the index and the location, instance and
// antenna files it lists. The index is read on construction, each listed file on first demand,
// once, whichever thread asks; nothing changes after. A pair's build tells each read's
// diagnostics again, as its own read of the file would have told them, so that sharing the load
// changes no message. Files that cannot be read are recorded so, not reported: only a build that
// needs one fails. Throws nothing but std::bad_alloc.
class DirectoryLoad {
  public:
    explicit DirectoryLoad(const QString& indexPath);
    // The same over files held in memory (indexPath and the listed files among them): nothing
    // is read from disk, by the load or by the readers over it.
    DirectoryLoad(const QString& indexPath, std::shared_ptr<const HeldFiles> held);
    ~DirectoryLoad();
    DirectoryLoad(const DirectoryLoad&) = delete;
    DirectoryLoad& operator=(const DirectoryLoad&) = delete;

    const QString& indexPath() const { return indexPath_; }
    // The canonical path of the folder that holds the index: the listed files are in it.
    const QString& directory() const { return directory_; }
    // The index read whole; when not, index() holds what was read before it failed.
    bool indexLoaded() const { return index_.opened; }
    const std::string& indexFailureReason() const { return index_.failureReason; }
    const std::vector<Diagnostic>& indexDiagnostics() const { return index_.diagnostics; }
    const BinaryIndex& index() const { return *index_.value; }
    // Which of the index's path file entries belong to each pair.
    const PathEntryIndex& pathEntries() const { return pathEntries_; }

    // The checks of the gzip path results files every pair's reader opens, shared among them.
    GzipChecks& gzipChecks() const { return *gzipChecks_; }

    // The full path of a listed file: the directory, "/" and the name as listed.
    QString listedPath(const std::string& name) const;

    // The files the load was built over; null: those on disk.
    const HeldFiles* heldFiles() const { return held_.get(); }

    // By position in the index's lists (locationFiles, instanceFiles, antennaFiles).
    const ListedRead<StationaryHead>& stationaryHead(size_t locationFile) const;
    const ListedRead<StationaryLocations>& stationaryLocations(size_t locationFile) const;
    const ListedRead<TimeSeriesLocations>& timeSeriesLocations(size_t locationFile) const;
    const ListedRead<Instances>& instances(size_t instanceFile) const;
    const ListedRead<AntennaData>& antenna(size_t antennaFile) const;

  private:
    // The reads of one list, each made on first demand.
    template <typename Value>
    class Reads {
      public:
        explicit Reads(size_t count) : slots_(std::make_unique<Slot[]>(count)) {}
        template <typename Read>
        const ListedRead<Value>& get(size_t position, Read&& read) const {
            Slot& slot = slots_[position];
            std::call_once(slot.once, [&] { slot.read = read(); });
            return slot.read;
        }

      private:
        struct Slot {
            std::once_flag once;
            ListedRead<Value> read;
        };
        std::unique_ptr<Slot[]> slots_;
    };

    std::shared_ptr<const HeldFiles> held_;  // first: the reads below open through it
    QString indexPath_;
    QString directory_;
    ListedRead<BinaryIndex> index_;  // opened: read whole
    PathEntryIndex pathEntries_;
    Reads<StationaryHead> stationaryHeads_;
    Reads<StationaryLocations> stationaryLocations_;
    Reads<TimeSeriesLocations> timeSeriesLocations_;
    Reads<Instances> instances_;
    Reads<AntennaData> antennas_;
    std::unique_ptr<GzipChecks> gzipChecks_;
};

}  // namespace tarvix::binary
