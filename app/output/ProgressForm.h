#pragma once

#include <cstddef>
#include <span>

#include "app/base/RunProgress.h"
#include "app/output/OutputForm.h"

namespace rayfold {

// Passes a walk on to its output form and tells a progress display how far it has got: a pair
// begun, each receiver point passed, each file written.
class ProgressForm : public OutputForm {
  public:
    ProgressForm(OutputForm& next, RunProgress& progress, size_t pairCount)
        : next_(next), progress_(progress), pairCount_(pairCount) {}

    bool beginPair(const PairDescription& pair, const LocalPosition& txPosition) override;
    bool wantsPositions() const override { return next_.wantsPositions(); }
    bool wantsEmptyCombinations() const override { return next_.wantsEmptyCombinations(); }
    void receiverPosition(uint32_t rxPoint, const LocalPosition& position) override;
    bool writeCombination(const Combination& combination,
                          std::span<const PathRecord> records) override;
    bool writeHeld(const HeldRows& rows) override;
    bool endPair() override;

  private:
    void pointPassed();

    OutputForm& next_;
    RunProgress& progress_;
    size_t pairCount_;
    size_t pairsBegun_ = 0;
    uint64_t pairPointsDone_ = 0;
    bool pointOpen_ = false;
};

}  // namespace rayfold
