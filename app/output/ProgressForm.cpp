#include "app/output/ProgressForm.h"

namespace rayfold {

bool ProgressForm::beginPair(const PairDescription& pair, const LocalPosition& txPosition) {
    progress_.pairStarted(pairsBegun_++, pairCount_, pair.receiverPoints);
    pairPointsDone_ = 0;
    pointOpen_ = false;
    return next_.beginPair(pair, txPosition);
}

// A point is done when the walk reaches the next one, or the end of the pair.
void ProgressForm::receiverPosition(uint32_t rxPoint, const LocalPosition& position) {
    if (pointOpen_) {
        pointPassed();
    }
    pointOpen_ = true;
    next_.receiverPosition(rxPoint, position);
}

bool ProgressForm::writeCombination(const Combination& combination,
                                    std::span<const PathRecord> records) {
    const bool written = next_.writeCombination(combination, records);
    if (written && !records.empty()) {
        progress_.fileWritten();
    }
    return written;
}

bool ProgressForm::endPair() {
    if (pointOpen_) {
        pointPassed();
        pointOpen_ = false;
    }
    return next_.endPair();
}

void ProgressForm::pointPassed() {
    progress_.pointDone();
    progress_.pairPointsDone(++pairPointsDone_);
}

}  // namespace rayfold
