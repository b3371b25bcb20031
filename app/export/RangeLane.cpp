#include "app/export/RangeLane.h"

#include "app/base/CurrentFailure.h"
#include "app/export/PairRanges.h"
#include "app/export/ResultSet.h"

namespace rayfold {

using tarvix::binary::PathDataReader;

std::unique_ptr<PathDataReader> pairReaderFor(const QString& indexFilePath,
                                              const tarvix::binary::PathFileEntry& entry,
                                              tarvix::binary::Diagnostics& diagnostics) {
    return std::make_unique<PathDataReader>(indexFilePath, tarvix::binary::BuildMode::BinaryIndex,
                                            entry.txSetId, entry.rxSetId, entry.singlePointIndex,
                                            -1, diagnostics, tarvix::binary::ReadPattern::Forward);
}

PathDataReader& RangeLane::buildFirstReader(RunMessages& messages) {
    messages_.switchTo(&messages);
    gate_.open();
    reader_ = pairReaderFor(pair_->indexFilePath, pair_->entry, diagnostics_);
    return *reader_;
}

// False, with the failure told in a range of its own, when the pair's files no longer read.
bool RangeLane::readerReady(PairRanges& ranges) {
    if (!reader_) {
        reader_ = pairReaderFor(pair_->indexFilePath, pair_->entry, diagnostics_);
        if (reader_->isValid()) {
            // What the first reader read to describe the pair, this one reads too.
            describePair(pair_->entry, *reader_);
        }
    }
    gate_.open();
    if (reader_->isValid()) {
        return true;
    }
    // The files changed since the first reader was built.
    if (HeldRange* range = ranges.claim()) {
        const tarvix::binary::ReadFailure& failure = reader_->buildFailure();
        range->counted.directoryFailure(
            {failure.file.empty() ? pair_->indexFilePath.toLocal8Bit().toStdString() : failure.file,
             failure.reason.empty() ? "the pair's files cannot be read" : failure.reason});
        range->written = false;
        ranges.walked(*range);
    }
    return false;
}

// One reader walking a file from its first point reads its header there, and says so for a
// file in the older layout; a range starting further in reads it unheard, as that was said.
void RangeLane::readHeaderUnheard(uint32_t point) {
    const tarvix::binary::PathsCacheEntry* file = reader_->wrapper().entryForPoint(point);
    if (file != nullptr && file->firstPoint < point) {
        messages_.switchTo(nullptr);
        reader_->pointHoldsNoPaths(point, 1, 1, 1);
    }
}

void RangeLane::walkRange(HeldRange& range) {
    try {
        readHeaderUnheard(range.first);
        messages_.switchTo(&range.counted);
        range.written = export_->run(range.rows, range.first, range.end);
    } catch (...) {
        range.failure = currentFailure();
    }
    messages_.switchTo(nullptr);
    range.counts.addPart(counts_);
    counts_ = DirectoryReport();
}

void RangeLane::walk(PairRanges& ranges) {
    std::string failure;
    try {
        if (ranges.pointsLeft() && readerReady(ranges)) {
            export_.emplace(*reader_, pair_->pair, pair_->directory,
                            entryFileOf(pair_->directory, pair_->entry), messages_, counts_);
            while (HeldRange* range = ranges.claim()) {
                walkRange(*range);
                ranges.walked(*range);
            }
        }
    } catch (...) {
        // Before a range was claimed: the other lanes walk the rest.
        failure = currentFailure();
    }
    messages_.switchTo(nullptr);
    export_.reset();
    reader_.reset();
    ranges.laneEnded(failure);
}

}  // namespace rayfold
