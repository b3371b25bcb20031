/*
 * Records a walk's calls as a list of steps and replays them later on another form. All path rows
 * lie in one flat vector and the steps hold counts, not offsets, so a combination's rows are found
 * only by adding up the counts of the steps before it. Steps and rows must therefore grow and be
 * cleared together. Rows refer to their interaction text by its index in a list of distinct
 * strings, which replay turns back into text.
 */
#include "app/output/HeldRows.h"

namespace rayfold {

bool HeldRows::beginPair(const PairDescription&, const LocalPosition& txPosition) {
    txPosition_ = txPosition;
    return true;
}

void HeldRows::receiverPosition(uint32_t rxPoint, const LocalPosition& position) {
    Step step;
    step.combination.rxPoint = rxPoint;
    step.position = position;
    steps_.push_back(step);
}

// Empty text takes no slot and gives -1. A new text gets the list's size before the push, so the
// first is 0; a repeat gets its earlier index.
int32_t HeldRows::stringIndex(const std::string& text) {
    if (text.empty()) {
        return -1;
    }
    const auto [place, added] = indexOf_.try_emplace(text, static_cast<int32_t>(strings_.size()));
    if (added) {
        strings_.push_back(text);
        // The text is held twice, as map key and as list entry, hence the factor 2.
        stringBytes_ += 2 * (sizeof(std::string) + text.size()) + 32;
    }
    return place->second;
}

bool HeldRows::writeCombination(const Combination& combination,
                                std::span<const PathRecord> records) {
    // A combination of more rows than a step counts is more than any form can take.
    if (records.size() >= Step::kPosition) {
        // Refused before anything is stored: a count equal to kPosition would make the step read
        // as a position.
        return false;
    }
    Step step;
    step.combination = combination;
    step.rows = static_cast<uint32_t>(records.size());
    steps_.push_back(step);
    for (const PathRecord& record : records) {
        rows_.push_back({record.pathId,
                         stringIndex(record.interactions),
                         {record.powerDbm, record.phaseDeg, record.toaSeconds, record.aoaPhiDeg,
                          record.aoaThetaDeg, record.aodPhiDeg, record.aodThetaDeg}});
    }
    return true;
}

size_t HeldRows::bytes() const {
    return steps_.capacity() * sizeof(Step) + rows_.capacity() * sizeof(Row) + stringBytes_;
}

size_t HeldRows::filledBytes() const {
    return steps_.size() * sizeof(Step) + rows_.size() * sizeof(Row) + stringBytes_;
}

void HeldRows::clear() {
    steps_.clear();
    rows_.clear();
    strings_.clear();
    indexOf_.clear();
    stringBytes_ = 0;
}

bool HeldRows::tellTo(OutputForm& form) const {
    bool written = true;
    const bool empties = form.wantsEmptyCombinations();
    std::vector<PathRecord> records;
    size_t next = 0;
    for (const Step& step : steps_) {
        if (step.rows == Step::kPosition) {
            form.receiverPosition(step.combination.rxPoint, step.position);
            continue;
        }
        if (step.rows == 0 && !empties) {
            // Such a step owns no rows, so next stays right without moving.
            continue;
        }
        records.resize(step.rows);
        for (PathRecord& record : records) {
            const Row& row = rows_[next++];
            record.pathId = row.pathId;
            if (row.interaction < 0) {
                // The buffer is reused, so text left by an earlier combination must go.
                record.interactions.clear();
            } else {
                record.interactions = strings_[static_cast<size_t>(row.interaction)];
            }
            record.powerDbm = row.values[0];
            record.phaseDeg = row.values[1];
            record.toaSeconds = row.values[2];
            record.aoaPhiDeg = row.values[3];
            record.aoaThetaDeg = row.values[4];
            record.aodPhiDeg = row.values[5];
            record.aodThetaDeg = row.values[6];
        }
        // The call stands before `&& written` so that it is still made after an earlier failure.
        written = form.writeCombination(step.combination, records) && written;
    }
    return written;
}

}  // namespace rayfold
