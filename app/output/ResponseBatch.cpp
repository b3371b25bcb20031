/*
 * Turns path lists into single-precision frequency responses. A run goes through start, then
 * addPoint for each point, at most as many as start was told, then finish. Paths collect in one
 * table per instance until enough wait or the run ends; computeGathered then works them out in
 * double precision and stores them behind the points already computed. A single combination can be
 * computed apart from a run, but it shares the scratch buffer, so calls on one object must not
 * overlap.
 */
#include "app/output/ResponseBatch.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "app/output/ChannelPaths.h"
#include <rayfold/channel/FrequencyResponse.h>
#include <rayfold/channel/FrequencyResponses.h>
#include <rayfold/channel/PathTable.h>

namespace rayfold {

namespace {

using tarvix::binary::PathListBlock;

// Paths gathered before the points that hold them are computed: bounds the batch's memory
// (72 bytes a path, 4.5 MiB) whatever the points hold.
constexpr size_t kMaxGatheredPaths = size_t{1} << 16;

const std::complex<float> kUnknown(std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::quiet_NaN());

std::complex<float> single(std::complex<double> value) {
    return {static_cast<float>(value.real()), static_cast<float>(value.imag())};
}

}  // namespace

ResponseBatch::ResponseBatch(const ResponseShape& shape, const tarvix::channel::FrequencyGrid& grid,
                             std::vector<double> inputPowers, tarvix::channel::PathTypes types,
                             unsigned threads)
    : shape_(shape),
      grid_(grid),
      inputPowers_(std::move(inputPowers)),
      types_(types),
      threads_(std::max(threads, 1u)),
      gathered_(shape.instances) {
    // Missing powers become NaN and surplus ones are dropped, so inputPowers_[i] exists for each
    // instance of the shape.
    inputPowers_.resize(shape.instances, std::numeric_limits<double>::quiet_NaN());
}

void ResponseBatch::start(uint64_t count) {
    added_ = 0;
    computed_ = 0;
    gatheredPaths_ = 0;
    for (InstancePaths& instance : gathered_) {
        instance.paths.clear();
        instance.firstPath.assign(1, 0);
    }
    unknown_.clear();
    values_.resize(count * shape_.valuesPerPoint());
}

bool ResponseBatch::holds(const PathListBlock* block, uint16_t instance, uint16_t tx,
                          uint16_t rx) const {
    // The null test must come first, as the others read the block.
    return block != nullptr && instance < block->instanceCount() && tx < block->txElementCount() &&
           rx < block->rxElementCount();
}

void ResponseBatch::addPoint(const PathListBlock* block) {
    static const std::vector<uint8_t> kNoInteractions;
    for (uint16_t i = 0; i < shape_.instances; ++i) {
        InstancePaths& instance = gathered_[i];
        const size_t before = instance.paths.size();
        for (uint16_t t = 0; t < shape_.txElements; ++t) {
            for (uint16_t r = 0; r < shape_.rxElements; ++r) {
                const bool held = holds(block, i, t, r);
                if (held) {
                    rayfold::appendChannelPaths(*block, t, r, i, types_, false, kNoInteractions,
                                                instance.paths);
                }
                // Pushed even when nothing was appended, so that each combination has a start and
                // an end: combinations of 2, 0 and 3 paths give 0, 2, 2, 5.
                instance.firstPath.push_back(instance.paths.size());
                // Tells a combination that is not held (NaN) from one that is held but has no
                // paths; both have an empty range in firstPath.
                unknown_.push_back(held ? 0 : 1);
            }
        }
        gatheredPaths_ += instance.paths.size() - before;
    }
    ++added_;
    // Looked at only after a whole point, because computeGathered needs every instance to hold the
    // same number of points.
    if (gatheredPaths_ >= kMaxGatheredPaths) {
        computeGathered();
    }
}

void ResponseBatch::computeGathered() {
    const uint64_t points = added_ - computed_;
    if (points == 0) {
        return;
    }
    const uint64_t tx = shape_.txElements;
    const uint64_t rx = shape_.rxElements;
    const uint64_t n = shape_.subcarriers;
    for (uint16_t i = 0; i < shape_.instances; ++i) {
        InstancePaths& instance = gathered_[i];
        const tarvix::channel::PathTable table{instance.paths, instance.firstPath, points, tx, rx};
        scratch_.resize(points * tx * rx * n);
        tarvix::channel::frequencyResponses(table, inputPowers_[i], grid_, scratch_, threads_,
                                            types_);
        for (uint64_t p = 0; p < points; ++p) {
            for (uint64_t c = 0; c < tx * rx; ++c) {
                const std::complex<double>* from = &scratch_[(p * tx * rx + c) * n];
                // scratch_ holds one instance, ordered by point and element pair, while the result
                // also has the instance between the two. With 2 instances and 1 x 2 elements,
                // point 1, instance 1, pair 1 is read at place 3 and is combination (1 * 2 + 1) *
                // 2 + 1 = 7. This index counts from the first waiting point, as unknown_ does;
                // values_ needs the computed points added in front.
                const uint64_t combination = (p * shape_.instances + i) * tx * rx + c;
                std::complex<float>* to =
                    &values_[(computed_ * shape_.combinationsPerPoint() + combination) * n];
                if (unknown_[combination] != 0) {
                    std::fill(to, to + n, kUnknown);
                } else {
                    std::transform(from, from + n, to, single);
                }
            }
        }
        instance.paths.clear();
        instance.firstPath.assign(1, 0);
    }
    // Cleared only after the loop, since each instance reads its own part of it.
    unknown_.clear();
    gatheredPaths_ = 0;
    computed_ = added_;
}

// The span points into values_, so the next start may overwrite its values or move them.
std::span<const std::complex<float>> ResponseBatch::finish() {
    computeGathered();
    return {values_.data(), computed_ * shape_.valuesPerPoint()};
}

// Leaves the run's gathered paths and values alone. The instance must lie within the shape, as it
// picks the input power, and out needs room for every subcarrier.
void ResponseBatch::combination(const PathListBlock* block, uint16_t instance, uint16_t tx,
                                uint16_t rx, std::span<std::complex<float>> out) {
    if (!holds(block, instance, tx, rx)) {
        std::fill(out.begin(), out.end(), kUnknown);
        return;
    }
    static const std::vector<uint8_t> kNoInteractions;
    onePath_.clear();
    rayfold::appendChannelPaths(*block, tx, rx, instance, types_, false, kNoInteractions, onePath_);
    scratch_.resize(shape_.subcarriers);
    tarvix::channel::frequencyResponse(onePath_, inputPowers_[instance], grid_, scratch_, types_);
    std::transform(scratch_.begin(), scratch_.end(), out.begin(), single);
}

}  // namespace rayfold
