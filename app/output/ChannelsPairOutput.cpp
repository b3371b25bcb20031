/*
 * Turns a walk over one pair's receiver points into that pair's group of H. Unless it refuses the
 * pair, beginPair opens a reader of its own and creates the group; receiverPosition takes the
 * points up to the one told from that reader into runs; endPair adds the rest, waits and closes.
 * Two batches take turns, one filled here while a worker computes and writes the other, and
 * finishPending is where the two threads meet. Errors met during the walk are kept in failure_ and
 * told by endPair.
 */
#include "app/output/ChannelsPairOutput.h"

#include <cmath>
#include <utility>

#include "app/output/Hdf5PairOutput.h"
#include <rayfold/binary/PathDataReader.h>
#include <rayfold/channel/FrequencyGrid.h>

namespace rayfold {

namespace {

using tarvix::binary::PathListBlock;

// An instance the antenna gives no frequency for keeps NaN, so the result has one entry per
// instance.
std::vector<double> carriersOf(const tarvix::binary::PathDataReader& reader, uint64_t instances) {
    std::vector<double> carriers(instances, std::nan(""));
    const tarvix::binary::AntennaData& antenna = reader.wrapper().txAntenna();
    for (uint64_t i = 0; i < instances; ++i) {
        double frequency = 0;
        if (antenna.frequencyAt(static_cast<int>(i), frequency)) {
            carriers[i] = frequency;
        }
    }
    return carriers;
}

std::vector<double> inputPowersOf(const tarvix::binary::PathDataReader& reader,
                                  uint64_t instances) {
    std::vector<double> powers(instances, std::nan(""));
    // Entries beyond the pair's instances are dropped, and instances without an entry keep NaN.
    for (const auto& [instance, power] : reader.inputPowers()) {
        if (instance < instances) {
            powers[instance] = power;
        }
    }
    return powers;
}

}  // namespace

ChannelsPairOutput::ChannelsPairOutput(hid_t file, const ChannelGrid& grid, PairReaders readers,
                                       unsigned threads)
    : file_(file), grid_(grid), readers_(std::move(readers)), threads_(threads) {
    // HDF5 keeps its error-printing choice per thread; failures are reported by outcome.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}

// Defined here, where PathDataReader is a complete type, as reader_ needs it to delete; the header
// only declares the class.
ChannelsPairOutput::~ChannelsPairOutput() = default;

bool ChannelsPairOutput::fail(std::string why) {
    if (failure_.empty()) {
        failure_ = std::move(why);
    }
    return false;
}

// A damaged header can claim billions of combinations a point, which only records could
// prove; such a pair gets no group rather than a file of that many NaN.
bool ChannelsPairOutput::refuse(const PairDescription& pair) {
    if (shape_.combinationsPerPoint() <= tarvix::binary::kMaxUnprovenElementPairs) {
        return false;
    }
    groupMissing_ = true;
    shortfall_ = "holds no group " + name_ + ": its path results claim " +
                 std::to_string(pair.txElements) + " tx elements, " +
                 std::to_string(pair.rxElements) + " rx elements and " +
                 std::to_string(pair.instances) + " instances, more combinations than are written";
    return true;
}

bool ChannelsPairOutput::beginPair(const PairDescription& pair, const LocalPosition& txPosition) {
    // A pair must have been ended before the next begins, and a form that refused one takes no
    // other, as groupMissing_ stays set.
    if (file_ < 0 || group_ || groupMissing_) {
        return fail("the channels file is not ready for a new pair");
    }
    name_ = pairGroupName(pair);
    shape_ = {pair.receiverPoints, pair.instances, pair.txElements, pair.rxElements,
              grid_.subcarriers};
    // A refused pair is no failure: with group_ empty, receiverPosition ignores its points and
    // endPair returns true, so the walk can go on.
    if (refuse(pair)) {
        return true;
    }
    reader_ = readers_(pair);
    if (!reader_ || !reader_->isValid()) {
        return fail("cannot read the path results of " + name_ + " again");
    }
    const std::vector<double> frequencies =
        tarvix::channel::subcarrierOffsets(grid_.subcarriers, grid_.spacingHz);
    group_.emplace(file_, name_, shape_, frequencies, grid_.spacingHz,
                   carriersOf(*reader_, shape_.instances), txPosition);
    if (!group_->valid()) {
        return fail("cannot write the group " + name_ + " of the channels file");
    }
    const auto subcarriers =
        tarvix::channel::FrequencyGrid::subcarriers(grid_.subcarriers, grid_.spacingHz);
    const std::vector<double> inputPowers = inputPowersOf(*reader_, shape_.instances);
    for (std::optional<ResponseBatch>& batch : batches_) {
        // The export reads a binary index, whose channel matrix sums these types.
        batch.emplace(shape_, subcarriers, inputPowers, tarvix::channel::PathTypes::channelMatrix(),
                      threads_);
    }
    filling_ = 0;
    chunkPoints_ = shape_.pointsPerChunk();
    next_ = 0;
    runSize_ = 0;
    return true;
}

void ChannelsPairOutput::receiverPosition(uint32_t rxPoint, const LocalPosition& position) {
    // Points must come in rising order: one already passed is ignored. With next_ at 3, point 5
    // adds 3 and 4 without a position, then 5, and leaves next_ at 6.
    if (!group_ || rxPoint < next_ || rxPoint >= shape_.points) {
        return;
    }
    addPointsBefore(rxPoint);
    addPoint(rxPoint, position);
}

// Points the walk passed over are taken all the same, without a position.
void ChannelsPairOutput::addPointsBefore(uint64_t point) {
    const double nan = std::nan("");
    while (next_ < point) {
        addPoint(next_, {nan, nan, nan});
    }
}

void ChannelsPairOutput::addPoint(uint64_t point, const LocalPosition& position) {
    const PathListBlock* block = reader_->pathList(static_cast<uint32_t>(point));
    // An unreadable list still takes its place in the run; leaving it out would shift the points
    // after it onto wrong rows.
    unreadable_ += block == nullptr ? 1 : 0;
    next_ = point + 1;
    if (chunkPoints_ == 0) {
        addLargePoint(point, position, block);
        return;
    }
    if (runSize_ == 0) {
        runFirst_ = point;
        // No point is skipped, so runs start at multiples of the chunk size and fill a whole
        // chunk, except perhaps the last: 70 points at 32 a chunk give runs of 32, 32 and 6.
        runSize_ = std::min(chunkPoints_, shape_.points - point);
        runPositions_[filling_].clear();
        batches_[filling_]->start(runSize_);
    }
    batches_[filling_]->addPoint(block);
    runPositions_[filling_].insert(runPositions_[filling_].end(),
                                   {position.x, position.y, position.z});
    if (point + 1 == runFirst_ + runSize_) {
        writeRun();
    }
}

// The run is computed and written on a thread of its own while the next one is read. Only one
// is pending at a time, so the file is written by one thread of this pair at a time.
void ChannelsPairOutput::writeRun() {
    // Waiting here also frees the other batch, which is filled next once filling_ flips.
    finishPending();
    ResponseBatch& batch = *batches_[filling_];
    const std::vector<double>& positions = runPositions_[filling_];
    // first and size are copied because runSize_ is cleared and runFirst_ moves on while the
    // worker runs; batch and positions are references, so neither may be touched until
    // finishPending.
    pending_ = std::async(std::launch::async,
                          [this, &batch, &positions, first = runFirst_, size = runSize_] {
                              // HDF5 keeps its error-printing choice per thread.
                              H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
                              return group_->writePoints(first, size, batch.finish(), positions);
                          });
    filling_ ^= 1u;
    runSize_ = 0;
}

void ChannelsPairOutput::finishPending() {
    if (pending_.valid() && !pending_.get()) {
        fail("cannot write frequency responses into the channels file (is the disk full?)");
    }
}

void ChannelsPairOutput::addLargePoint(uint64_t point, const LocalPosition& position,
                                       const PathListBlock* block) {
    combination_.resize(shape_.subcarriers);
    // This path runs on the calling thread and uses batches_[0] alone, with no run pending.
    // written stops all three loops at the first failure.
    bool written = group_->writePosition(point, position);
    for (uint16_t i = 0; written && i < shape_.instances; ++i) {
        for (uint16_t t = 0; written && t < shape_.txElements; ++t) {
            for (uint16_t r = 0; written && r < shape_.rxElements; ++r) {
                batches_[0]->combination(block, i, t, r, combination_);
                written = group_->writeCombination(point, i, t, r, combination_);
            }
        }
    }
    if (!written) {
        fail("cannot write frequency responses into the channels file (is the disk full?)");
    }
}

bool ChannelsPairOutput::writeCombination(const Combination& /*combination*/,
                                          std::span<const PathRecord> /*records*/) {
    return true;
}

bool ChannelsPairOutput::endPair() {
    if (groupMissing_) {
        return true;
    }
    if (!group_) {
        return fail("the channels file has no pair to end");
    }
    // Completes the last run, which was sized to end at the last point, so nothing gathered is
    // left unwritten.
    addPointsBefore(shape_.points);
    finishPending();
    if (unreadable_ > 0) {
        shortfall_ = "group " + name_ + ": H is NaN at " + std::to_string(unreadable_) +
                     (unreadable_ == 1 ? " receiver point" : " receiver points") +
                     " whose paths cannot be read";
    }
    // close() stands first so that the group is closed even after a failure; it must follow
    // finishPending, as the worker writes through group_.
    const bool closed = group_->close() && failure_.empty();
    group_.reset();
    reader_.reset();
    // fail keeps an earlier reason, so this one is seen only when closing is the first thing to
    // fail.
    return closed || fail(
                         "cannot write frequency responses into the channels file (is the disk "
                         "full?)");
}

}  // namespace rayfold
