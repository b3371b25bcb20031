#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <hdf5.h>

#include "app/output/Hdf5ChunkWriter.h"
#include "app/output/Hdf5PairGroup.h"
#include "app/output/OutputForm.h"

namespace rayfold {

// The pairs of one open paths file, each walked into a group of its own. One of these takes one
// pair at a time; several may write pairs of the same file at once, each on a thread of its
// own, when HDF5 is thread-safe.
class Hdf5PairOutput : public OutputForm {
  public:
    Hdf5PairOutput(hid_t file, Hdf5ChunkWriter& writer);

    bool beginPair(const PairDescription& pair, const LocalPosition& txPosition) override;
    void receiverPosition(uint32_t rxPoint, const LocalPosition& position) override;
    bool writeCombination(const Combination& combination,
                          std::span<const PathRecord> records) override;
    bool writeHeld(const HeldRows& rows) override;
    bool endPair() override;

    // A pair begun and not ended.
    bool pairOpen() const { return pair_.has_value(); }
    // Drops the open pair, writing nothing more of it.
    void abandonPair() { pair_.reset(); }
    // Why the first failure happened, in plain words; empty while all went well.
    const std::string& failure() const { return failure_; }

  private:
    bool fail(std::string why);

    hid_t file_;
    Hdf5ChunkWriter& writer_;
    std::optional<Hdf5PairGroup> pair_;
    std::string failure_;
};

// "txSet001.txPt001.rxSet002": the pair's part of its CSV file names, the name of its group.
std::string pairGroupName(const PairDescription& pair);

}  // namespace rayfold
