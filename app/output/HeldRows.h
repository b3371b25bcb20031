#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/output/OutputForm.h"

namespace rayfold {

// What a walk of some receiver points of a pair gives its form, held to be told to the pair's
// own form later, once the points before them are told: the points' positions and the
// combinations with their rows, in the order they came. A row takes 64 bytes and its
// interaction string is kept once per distinct string.
class HeldRows : public OutputForm {
  public:
    explicit HeldRows(bool wantsPositions) : wantsPositions_(wantsPositions) {}

    bool beginPair(const PairDescription& pair, const LocalPosition& txPosition) override;
    bool wantsPositions() const override { return wantsPositions_; }
    // Which form the rows are told to is not known here: tellTo drops the empty combinations
    // of one that does not want them.
    bool wantsEmptyCombinations() const override { return true; }
    void receiverPosition(uint32_t rxPoint, const LocalPosition& position) override;
    bool writeCombination(const Combination& combination,
                          std::span<const PathRecord> records) override;
    bool endPair() override { return true; }

    // The transmitter position the walk began the pair with.
    const LocalPosition& txPosition() const { return txPosition_; }
    // Memory the rows take, about, with the room kept for more.
    size_t bytes() const;
    // What the rows fill of it.
    size_t filledBytes() const;
    // Drops what is held and keeps the room, for the rows of another walk.
    void clear();
    // Tells form the positions and combinations held, in their order; false when form could not
    // write something (the rest is told regardless, as a walk would).
    bool tellTo(OutputForm& form) const;

    // A path row.
    struct Row {
        uint32_t pathId = 0;
        int32_t interaction = -1;  // into strings_; -1 for none
        double values[7] = {};     // power, phase, time of arrival, the four angles
    };
    // A position (rows == kPosition) or a combination of `rows` rows.
    struct Step {
        static constexpr uint32_t kPosition = UINT32_MAX;
        Combination combination;
        uint32_t rows = kPosition;
        LocalPosition position;
    };
    // For a form that takes the rows by the block: the steps in their order, the rows of their
    // combinations one after the other, and the interaction strings, each once, in the order
    // they first came.
    std::span<const Step> steps() const { return steps_; }
    std::span<const Row> rows() const { return rows_; }
    std::span<const std::string> strings() const { return strings_; }

  private:
    int32_t stringIndex(const std::string& text);

    bool wantsPositions_;
    LocalPosition txPosition_;
    std::vector<Step> steps_;
    std::vector<Row> rows_;
    std::vector<std::string> strings_;
    std::unordered_map<std::string, int32_t> indexOf_;
    size_t stringBytes_ = 0;
};

}  // namespace rayfold
