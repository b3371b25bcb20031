#include "app/export/PairInRanges.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <QString>

#include "app/base/CurrentFailure.h"
#include "app/base/DirectoryReport.h"
#include "app/base/WorkerPool.h"
#include "app/export/DirectoryMessages.h"
#include "app/export/PairExport.h"
#include "app/export/PairRanges.h"
#include "app/export/RangeLane.h"
#include "app/export/ResultSet.h"
#include "app/output/OutputForm.h"

namespace rayfold {

namespace {

using tarvix::binary::PathDataReader;
using tarvix::binary::PathFileEntry;

// Each lane's reader reads what the first one read when it was built (a gzip file is checked
// whole): a pair of fewer points per lane costs more to open than the lanes save.
constexpr uint32_t kPointsPerLane = 2048;

// What the lanes of a pair share; they hold it until the last of them ends.
struct LanesOfPair {
    LanesOfPair(uint32_t points, unsigned laneCount, bool wantsPositions)
        : ranges(points, laneCount, wantsPositions) {}

    PairRanges ranges;
    std::vector<std::unique_ptr<RangeLane>> lanes;
};

std::string localPath(const QString& path) {
    return path.toLocal8Bit().toStdString();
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
        written = range->rows.tellTo(form) && written;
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

}  // namespace

EntryOutcome exportEntryInRanges(const ResultSet& set, const PathFileEntry& entry,
                                 const QString& directory, OutputForm& form,
                                 DirectoryMessages& messages, DirectoryReport& report,
                                 WorkerPool& lanePool, unsigned lanes, std::string& failure) {
    if (const std::string fault = pathKindFault(entry); !fault.empty()) {
        messages.directoryFailure({localPath(set.indexFilePath), fault});
        return EntryOutcome::NoReader;
    }
    auto first = std::make_unique<RangeLane>(nullptr);
    auto pair = std::make_shared<LanePair>();
    pair->indexFilePath = set.indexFilePath;
    pair->directory = directory;
    pair->entry = entry;
    first->describe(pair);
    PathDataReader& reader = first->buildFirstReader(messages);
    if (!reader.isValid()) {
        const tarvix::binary::ReadFailure& failed = reader.buildFailure();
        messages.directoryFailure(
            {failed.file.empty() ? localPath(set.indexFilePath) : failed.file,
             failed.reason.empty() ? "the pair's files cannot be read" : failed.reason});
        return EntryOutcome::NoReader;
    }
    pair->pair = describePair(entry, reader);
    lanes = std::clamp(pair->pair.receiverPoints / kPointsPerLane, 1u, std::max(lanes, 1u));
    if (lanes == 1) {
        PairExport walk(reader, pair->pair, directory, entryFileOf(directory, entry), messages,
                        report);
        return walk.run(form) ? EntryOutcome::Exported : EntryOutcome::NotAllWritten;
    }
    auto shared =
        std::make_shared<LanesOfPair>(pair->pair.receiverPoints, lanes, form.wantsPositions());
    shared->lanes.push_back(std::move(first));
    for (unsigned k = 1; k < lanes; ++k) {
        shared->lanes.push_back(std::make_unique<RangeLane>(pair));
    }
    for (unsigned k = 0; k < lanes; ++k) {
        lanePool.run([shared, k] { shared->lanes[k]->walk(shared->ranges); });
    }
    return tellRanges(shared->ranges, pair->pair, form, messages, report, failure)
               ? EntryOutcome::Exported
               : EntryOutcome::NotAllWritten;
}

}  // namespace rayfold
