#include "app/output/ProgressForm.h"

#include "app/output/HeldRows.h"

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

// The rows go on whole, so that a form may take them by the block; their combinations count as
// files once all are written.
bool ProgressForm::writeHeld(const HeldRows& rows) {
    const bool written = next_.writeHeld(rows);
    for (const HeldRows::Step& step : rows.steps()) {
        if (step.rows != HeldRows::Step::kPosition) {
            // As writeCombination counts: only combinations with paths.
            if (written && step.rows > 0) {
                progress_.fileWritten();
            }
        } else if (pointOpen_) {
            pointPassed();
        } else {
            pointOpen_ = true;
        }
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
