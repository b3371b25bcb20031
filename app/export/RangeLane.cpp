#include "app/export/RangeLane.h"

#include "app/base/CurrentFailure.h"
#include "app/export/PairExport.h"
#include "app/export/PairRanges.h"
#include "app/export/ResultSet.h"

namespace rayfold {

using tarvix::binary::PathDataReader;

namespace {

// Read anywhere: a lane skips the ranges of the other lanes, and a gzip file's access points let
// it resume near its next range instead of inflating all it skips (measured: as fast as reading
// forward at 2 MiB ranges, faster below).
std::unique_ptr<PathDataReader> laneReaderFor(const LanePair& pair,
                                              tarvix::binary::Diagnostics& diagnostics) {
    return readerFor(pair.load, pair.entry, diagnostics, tarvix::binary::ReadPattern::Anywhere);
}

}  // namespace

PathDataReader& RangeLane::buildFirstReader(RunMessages& messages) {
    messages_.switchTo(&messages);
    gate_.open();
    reader_ = laneReaderFor(*pair_, diagnostics_);
    return *reader_;
}

void RangeLane::readHeaderUnheard(uint32_t point) {
    messages_.switchTo(nullptr);
    readHeaderBefore(*reader_, point);
}

// Tells the failure in the range when the pair's files changed since its first reader was
// built; false then, and after an exception.
bool RangeLane::walkRange(HeldRange& range) {
    try {
        gate_.open();
        if (!reader_->isValid()) {
            const tarvix::binary::ReadFailure& failure = reader_->buildFailure();
            range.counted.directoryFailure(
                {failure.file.empty() ? pair_->indexFilePath.toLocal8Bit().toStdString()
                                      : failure.file,
                 failure.reason.empty() ? "the pair's files cannot be read" : failure.reason});
            range.written = false;
            return false;
        }
        if (!export_) {
            // The pair is described once the first range is dealt.
            export_.emplace(*reader_, pair_->pair, pair_->directory,
                            entryFileOf(pair_->directory, pair_->entry), messages_, counts_);
            // A lane decodes a point in about the time one thread takes to open and read its
            // ".p2m" file: with one reader it waits a third of its walk.
            export_->readAheadOn(2);
        }
        readHeaderUnheard(range.first);
        messages_.switchTo(&range.counted);
        range.written = export_->run(range.rows, range.first, range.end);
    } catch (...) {
        range.failure = currentFailure();
    }
    messages_.switchTo(nullptr);
    range.counts.addPart(counts_);
    counts_ = DirectoryReport();
    return range.failure.empty();
}

void RangeLane::walk(PairRanges& ranges) {
    std::string failure;
    try {
        if (!reader_ && ranges.pointsLeft()) {
            // What this reader's build says, the first reader's said.
            reader_ = laneReaderFor(*pair_, diagnostics_);
            if (reader_->isValid()) {
                describePair(pair_->entry, *reader_);
            }
        }
    } catch (...) {
        failure = currentFailure();
        reader_.reset();
    }
    try {
        for (HeldRange* range = reader_ ? ranges.claim() : nullptr; range != nullptr;
             range = ranges.claim()) {
            const bool goOn = walkRange(*range);
            ranges.walked(*range);
            if (!goOn) {
                break;
            }
        }
    } catch (...) {
        // A claim that ran out of memory: the other lanes walk the rest.
        failure = currentFailure();
    }
    messages_.switchTo(nullptr);
    export_.reset();
    reader_.reset();
    ranges.laneEnded(failure);
}

}  // namespace rayfold
