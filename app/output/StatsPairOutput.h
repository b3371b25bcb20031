#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <rayfold/channel/ChannelPath.h>

#include "app/output/OutputForm.h"
#include "app/output/SpilledRows.h"

namespace rayfold {

// The rows of stats.csv for one pair: the statistics of every combination the walk tells of,
// those without paths included, held (in memory, then in a temporary file of folder) until
// they are appended to the file in the pair's turn.
class StatsPairOutput : public OutputForm {
  public:
    explicit StatsPairOutput(std::string folder) : rows_(std::move(folder)) {}

    bool beginPair(const PairDescription& pair, const LocalPosition& txPosition) override;
    void receiverPosition(uint32_t rxPoint, const LocalPosition& position) override;
    bool wantsEmptyCombinations() const override { return true; }
    bool writeCombination(const Combination& combination,
                          std::span<const PathRecord> records) override;
    bool endPair() override;

    // The pair's name once begun; empty before.
    const std::string& pairName() const { return pairName_; }
    // The walk reached the pair's end.
    bool complete() const { return ended_; }
    SpilledRows& rows() { return rows_; }

  private:
    double inputPowerOf(uint16_t instance) const;

    std::string pairName_;
    std::vector<double> inputPowers_;
    LocalPosition position_;
    std::vector<tarvix::channel::ChannelPath> paths_;  // reused for every combination
    SpilledRows rows_;
    bool ended_ = false;
};

}  // namespace rayfold
