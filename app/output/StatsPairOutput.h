#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <rayfold/channel/ChannelPath.h>

#include "app/output/OutputForm.h"

namespace rayfold {

// The rows of stats.csv for one pair: the statistics of every combination the walk tells of,
// those without paths included, as text to be appended to the file in the pair's turn.
class StatsPairOutput : public OutputForm {
  public:
    bool beginPair(const PairDescription& pair, const LocalPosition& txPosition) override;
    void receiverPosition(uint32_t rxPoint, const LocalPosition& position) override;
    bool wantsEmptyCombinations() const override { return true; }
    bool writeCombination(const Combination& combination,
                          std::span<const PathRecord> records) override;
    bool endPair() override { return true; }

    // The rows so far; taking them leaves none.
    std::string takeRows() { return std::move(rows_); }

  private:
    double inputPowerOf(uint16_t instance) const;

    std::string pairName_;
    std::vector<double> inputPowers_;
    LocalPosition position_;
    std::vector<tarvix::channel::ChannelPath> paths_;  // reused for every combination
    std::string rows_;
};

}  // namespace rayfold
