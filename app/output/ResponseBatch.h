#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "app/output/ChannelsPairGroup.h"
#include <rayfold/binary/PathResults.h>
#include <rayfold/channel/ChannelPath.h>
#include <rayfold/channel/FrequencyGrid.h>
#include <rayfold/channel/PathTypes.h>

namespace rayfold {

// The frequency responses of a run of receiver points of one pair, in H's layout: each point's
// paths are gathered from its path list as it comes (a reader keeps one list at a time), and the
// gathered points are computed at once on several threads. A combination the list does not
// hold (a point whose list cannot be read, a file with fewer elements or instances than the
// pair) is NaN.
class ResponseBatch {
  public:
    // inputPowers: P_in per instance of the pair (W), NaN where the antenna holds none.
    ResponseBatch(const ResponseShape& shape, const tarvix::channel::FrequencyGrid& grid,
                  std::vector<double> inputPowers, tarvix::channel::PathTypes types,
                  unsigned threads);

    // Starts a run of `count` points, whose values the batch then holds at once.
    void start(uint64_t count);
    // The run's next point: its list, or null when it cannot be read.
    void addPoint(const tarvix::binary::PathListBlock* block);
    // The run's values, once its every point is added.
    std::span<const std::complex<float>> finish();

    // The response of one combination of a list (null: unreadable) into out, of one value per
    // subcarrier, for points too large for a run.
    void combination(const tarvix::binary::PathListBlock* block, uint16_t instance, uint16_t tx,
                     uint16_t rx, std::span<std::complex<float>> out);

  private:
    struct InstancePaths {
        std::vector<tarvix::channel::ChannelPath> paths;
        std::vector<size_t> firstPath{0};
    };

    bool holds(const tarvix::binary::PathListBlock* block, uint16_t instance, uint16_t tx,
               uint16_t rx) const;
    void computeGathered();

    ResponseShape shape_;
    tarvix::channel::FrequencyGrid grid_;
    std::vector<double> inputPowers_;
    tarvix::channel::PathTypes types_;
    unsigned threads_;
    uint64_t added_ = 0;     // points of the run added
    uint64_t computed_ = 0;  // of them, those whose values are in values_
    size_t gatheredPaths_ = 0;
    std::vector<InstancePaths> gathered_;  // per instance, of the points added not yet computed
    std::vector<uint8_t> unknown_;         // per combination of those points, in H's order
    std::vector<std::complex<float>> values_;
    std::vector<std::complex<double>> scratch_;
    std::vector<tarvix::channel::ChannelPath> onePath_;
};

}  // namespace rayfold
