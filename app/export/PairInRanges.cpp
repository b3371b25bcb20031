#include "app/export/PairInRanges.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <QString>

#include "app/base/CurrentFailure.h"
#include "app/base/DirectoryReport.h"
#include "app/base/WorkerPool.h"
#include "app/export/DirectoryMessages.h"
#include "app/export/PairExport.h"
#include "app/export/PairRanges.h"
#include "app/export/PairsSeen.h"
#include "app/export/RangeLane.h"
#include "app/export/ResultSet.h"
#include "app/output/OutputForm.h"
#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/Diagnostics.h>
#include <rayfold/binary/DirectoryLoad.h>
#include <rayfold/binary/GzipChecks.h>

namespace rayfold {

namespace {

using tarvix::binary::PathDataReader;
using tarvix::binary::PathFileEntry;

// Each lane's reader reads what the first one reads when it is built (a gzip file is checked
// whole), so a lane pays only for pairs of this many bytes of path files per lane; and a pair of
// few points walks alone whatever its files hold.
constexpr uint64_t kBytesPerLane = uint64_t{1} << 20;
constexpr uint32_t kFewestPointsPerLane = 256;

// What the lanes of a pair share; they hold it until the last of them ends.
struct LanesOfPair {
    LanesOfPair(unsigned laneCount, bool wantsPositions) : ranges(laneCount, wantsPositions) {}

    PairRanges ranges;
    std::vector<std::unique_ptr<RangeLane>> lanes;
};

std::string localPath(const QString& path) {
    return path.toLocal8Bit().toStdString();
}

// The paths of the files the index lists for the entry's pair, as its readers open them.
std::vector<std::string> pairPathFiles(const ResultSet& set, const PathFileEntry& entry) {
    std::vector<std::string> files;
    const tarvix::binary::DirectoryLoad& load = *set.load;
    for (const size_t position :
         load.pathEntries().of(entry.txSetId, entry.rxSetId, entry.singlePointIndex)) {
        const PathFileEntry& other = load.index().pathFiles[position];
        files.push_back(load.listedPath(other.fileName).toLocal8Bit().toStdString());
    }
    return files;
}

// The bytes of those files, as stored.
uint64_t fileBytes(const std::vector<std::string>& files) {
    uint64_t bytes = 0;
    for (const std::string& path : files) {
        struct stat file {};
        if (::stat(path.c_str(), &file) == 0) {
            bytes += static_cast<uint64_t>(file.st_size);
        }
    }
    return bytes;
}

// Checks the pair's gzip path files at once, one thread a file, into the directory's shared
// checks: each lane's reader then opens them without inflating them again, where otherwise every
// lane would check every file of the pair, one after the other. A file that fails its check
// here is checked again, and reported, by the first reader, as without this step.
void checkPathFilesAtOnce(const ResultSet& set, const std::vector<std::string>& files,
                          unsigned threads) {
    std::atomic<size_t> next{0};
    const auto checkFiles = [&] {
        for (size_t k = next++; k < files.size(); k = next++) {
            tarvix::binary::BinaryStream stream;
            stream.setDiagnostics(&tarvix::binary::discardedDiagnostics());
            stream.shareGzipChecks(&set.load->gzipChecks());
            stream.setReadPattern(tarvix::binary::ReadPattern::Anywhere);
            stream.open(files[k], tarvix::binary::BinaryStream::Read, false);
        }
    };
    // Out of memory on a checker leaves its files to the readers, which say so.
    const auto checkFilesOrLeaveThem = [&] {
        try {
            checkFiles();
        } catch (const std::bad_alloc&) {
        }
    };
    std::vector<std::jthread> checkers;
    for (unsigned t = 1; t < std::min<size_t>(threads, files.size()); ++t) {
        checkers.emplace_back(checkFilesOrLeaveThem);
    }
    checkFilesOrLeaveThem();
}

// Stops the lanes when the telling ends, however it ends.
class StopsWhenDone {
  public:
    explicit StopsWhenDone(PairRanges& ranges) : ranges_(ranges) {}
    ~StopsWhenDone() { ranges_.stop(); }
    StopsWhenDone(const StopsWhenDone&) = delete;
    StopsWhenDone& operator=(const StopsWhenDone&) = delete;

  private:
    PairRanges& ranges_;
};

bool tellRanges(PairRanges& ranges, const PairDescription& pair, OutputForm& form,
                DirectoryMessages& messages, DirectoryReport& report, std::string& failure) {
    const StopsWhenDone stops(ranges);
    bool written = true;
    bool begun = false;
    uint32_t told = 0;
    while (const std::unique_ptr<HeldRange> range = ranges.next()) {
        if (!begun) {
            written = form.beginPair(pair, range->rows.txPosition());
            begun = true;
        }
        written = form.writeHeld(range->rows) && written;
        range->log.replayTo(messages.uncounted());
        report.addPart(range->counts);
        written = range->written && written;
        told = range->end;
        ranges.told(*range);
        if (!range->failure.empty()) {
            failure = range->failure;
            return false;
        }
    }
    if (told < pair.receiverPoints) {
        failure = ranges.laneFailure();
        return false;
    }
    return form.endPair() && written;
}

// The entry's first reader, on this thread, its lines to messages; null, with the failure said,
// when it cannot be built.
PathDataReader* buildFirstReader(const ResultSet& set, RangeLane& lane,
                                 DirectoryMessages& messages) {
    PathDataReader& reader = lane.buildFirstReader(messages);
    if (reader.isValid()) {
        return &reader;
    }
    const tarvix::binary::ReadFailure& failed = reader.buildFailure();
    messages.directoryFailure(
        {failed.file.empty() ? localPath(set.indexFilePath) : failed.file,
         failed.reason.empty() ? "the pair's files cannot be read" : failed.reason});
    return nullptr;
}

}  // namespace

EntryOutcome exportEntryInRanges(const ResultSet& set, const PathFileEntry& entry,
                                 const QString& directory, OutputForm& form,
                                 DirectoryMessages& messages, DirectoryReport& report,
                                 WorkerPool& lanePool, unsigned lanes, std::string& failure) {
    if (const std::string fault = pathKindFault(entry); !fault.empty()) {
        messages.directoryFailure({localPath(set.indexFilePath), fault});
        return EntryOutcome::NoReader;
    }
    auto pair = std::make_shared<LanePair>();
    pair->indexFilePath = set.indexFilePath;
    pair->load = set.load;
    pair->directory = directory;
    pair->entry = entry;
    const std::vector<std::string> files = pairPathFiles(set, entry);
    lanes = static_cast<unsigned>(
        std::clamp<uint64_t>(fileBytes(files) / kBytesPerLane, 1, std::max(lanes, 1u)));
    // The lanes' checks of the pair's files, with their windows, are kept until it is told.
    std::optional<tarvix::binary::GzipChecks::WindowsKept> windowsKept;
    if (lanes > 1) {
        windowsKept.emplace(set.load->gzipChecks(), files);
        checkPathFilesAtOnce(set, files, lanes);
    }
    auto shared = std::make_shared<LanesOfPair>(lanes, form.wantsPositions());
    const StopsWhenDone stops(shared->ranges);
    for (unsigned k = 0; k < lanes; ++k) {
        shared->lanes.push_back(std::make_unique<RangeLane>(pair));
    }
    // The other lanes build their readers while this one builds the first.
    for (unsigned k = 1; k < lanes; ++k) {
        lanePool.run([shared, k] { shared->lanes[k]->walk(shared->ranges); });
    }
    PathDataReader* reader = buildFirstReader(set, *shared->lanes.front(), messages);
    if (reader == nullptr) {
        return EntryOutcome::NoReader;
    }
    pair->pair = describePair(entry, *reader);
    if (lanes == 1 || pair->pair.receiverPoints < kFewestPointsPerLane * lanes) {
        shared->ranges.stop();
        PairExport walk(*reader, pair->pair, directory, entryFileOf(directory, entry), messages,
                        report);
        return walk.run(form) ? EntryOutcome::Exported : EntryOutcome::NotAllWritten;
    }
    shared->ranges.start(pair->pair.receiverPoints);
    lanePool.run([shared] { shared->lanes.front()->walk(shared->ranges); });
    return tellRanges(shared->ranges, pair->pair, form, messages, report, failure)
               ? EntryOutcome::Exported
               : EntryOutcome::NotAllWritten;
}

}  // namespace rayfold
