#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QString>

#include "app/base/DirectoryReport.h"
#include "app/base/GatedMessages.h"
#include "app/base/SwitchedMessages.h"
#include "app/export/PairExport.h"
#include "app/export/ReaderMessages.h"
#include "app/output/OutputForm.h"
#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/PathDataReader.h>

namespace rayfold {

class PairRanges;
struct HeldRange;

// What every lane of a pair walks: the pair as the index lists it and as its first reader
// described it.
struct LanePair {
    QString indexFilePath;
    QString directory;  // canonical: where the ".p2m" files are
    tarvix::binary::PathFileEntry entry;
    PairDescription pair;
};

// The pair's reader as the entry names it, telling diagnostics what it reads: the one place the
// walk in ranges builds its readers. Read anywhere: a lane skips the ranges of the other lanes,
// and a gzip file's access points let it resume near its next range instead of inflating all
// it skips (measured: as fast as reading forward at 2 MiB ranges, faster below).
std::unique_ptr<tarvix::binary::PathDataReader> pairReaderFor(
    const QString& indexFilePath, const tarvix::binary::PathFileEntry& entry,
    tarvix::binary::Diagnostics& diagnostics);

// One reader of a pair walking the ranges it claims, one after the other, each into the range's
// held rows, lines and counts. A reader built here repeats what the pair's first reader said
// while it was built, so what its build says is dropped.
class RangeLane {
  public:
    explicit RangeLane(std::shared_ptr<const LanePair> pair) : pair_(std::move(pair)) {}
    RangeLane(const RangeLane&) = delete;
    RangeLane& operator=(const RangeLane&) = delete;

    // Builds the pair's first reader, its lines to messages (the pair's own) until the lane walks
    // its first range.
    tarvix::binary::PathDataReader& buildFirstReader(RunMessages& messages);
    // The pair whose first reader this lane built.
    void describe(std::shared_ptr<const LanePair> pair) { pair_ = std::move(pair); }

    // Builds a reader unless it has one, then walks ranges until none is left and tells ranges
    // it has ended; never throws. The lane's reader is gone afterwards.
    void walk(PairRanges& ranges);

  private:
    void readHeaderUnheard(uint32_t point);
    bool walkRange(HeldRange& range);

    std::shared_ptr<const LanePair> pair_;
    SwitchedMessages messages_;
    GatedMessages gate_{messages_};
    ReaderMessages diagnostics_{gate_};
    DirectoryReport counts_;  // of the range being walked
    std::unique_ptr<tarvix::binary::PathDataReader> reader_;
    std::optional<PairExport> export_;
};

}  // namespace rayfold
