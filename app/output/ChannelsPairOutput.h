#pragma once

#include <complex>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <hdf5.h>

#include "app/output/ChannelGrid.h"
#include "app/output/ChannelsPairGroup.h"
#include "app/output/OutputForm.h"
#include "app/output/ResponseBatch.h"

namespace tarvix::binary {
class PathDataReader;
}

namespace rayfold {

// A reader of the pair described, of its own: H is taken from the points' whole path lists,
// of the types the channel matrix sums, not from the rows the walk hands on.
using PairReaders =
    std::function<std::unique_ptr<tarvix::binary::PathDataReader>(const PairDescription&)>;

// The frequency responses of one pair at a time into its group of an open channels file, point
// by point as the walk passes them, in runs of a chunk's points. Several may write pairs of the
// same file at once, each on a thread of its own, when HDF5 is thread-safe.
class ChannelsPairOutput : public OutputForm {
  public:
    // threads: to compute a run's responses on.
    ChannelsPairOutput(hid_t file, const ChannelGrid& grid, PairReaders readers, unsigned threads);
    ~ChannelsPairOutput() override;

    bool beginPair(const PairDescription& pair, const LocalPosition& txPosition) override;
    void receiverPosition(uint32_t rxPoint, const LocalPosition& position) override;
    bool writeCombination(const Combination& combination,
                          std::span<const PathRecord> records) override;
    bool endPair() override;

    // Why the file cannot be written, in plain words; empty while all went well.
    const std::string& failure() const { return failure_; }
    // What the pair's group lacks, in plain words (NaN at points whose paths cannot be read,
    // the whole group of a pair whose counts no file can prove); empty when nothing.
    const std::string& shortfall() const { return shortfall_; }
    // The pair got no group.
    bool groupMissing() const { return groupMissing_; }

  private:
    bool fail(std::string why);
    bool refuse(const PairDescription& pair);
    void addPointsBefore(uint64_t point);
    void addPoint(uint64_t point, const LocalPosition& position);
    void addLargePoint(uint64_t point, const LocalPosition& position,
                       const tarvix::binary::PathListBlock* block);
    void writeRun();
    // Waits for the run being computed and written, if any.
    void finishPending();

    hid_t file_;
    ChannelGrid grid_;
    PairReaders readers_;
    unsigned threads_;
    std::string name_;
    ResponseShape shape_;
    uint64_t chunkPoints_ = 0;  // 0: points larger than a chunk, written combination by combination
    uint64_t next_ = 0;         // the point due next
    uint64_t runFirst_ = 0;
    uint64_t runSize_ = 0;
    uint64_t unreadable_ = 0;
    std::vector<std::complex<float>> combination_;
    std::unique_ptr<tarvix::binary::PathDataReader> reader_;
    std::optional<ChannelsPairGroup> group_;
    // Two runs: one gathered from the reader while the other is computed and written.
    std::optional<ResponseBatch> batches_[2];
    std::vector<double> runPositions_[2];
    unsigned filling_ = 0;
    std::string failure_;
    std::string shortfall_;
    bool groupMissing_ = false;
    std::future<bool> pending_;  // last: waited for before what it uses goes
};

}  // namespace rayfold
