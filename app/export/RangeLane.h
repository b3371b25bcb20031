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
#include <rayfold/binary/DirectoryLoad.h>
#include <rayfold/binary/PathDataReader.h>

namespace rayfold {

class PairRanges;
struct HeldRange;

// What every lane of a pair walks: the pair as the index lists it and as its first reader
// described it.
struct LanePair {
    QString indexFilePath;
    std::shared_ptr<const tarvix::binary::DirectoryLoad> load;
    QString directory;  // canonical: where the ".p2m" files are
    tarvix::binary::PathFileEntry entry;
    PairDescription pair;
};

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
