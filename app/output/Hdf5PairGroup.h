#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>

#include <hdf5.h>

#include "app/output/Hdf5Column.h"
#include "app/output/Hdf5Handle.h"
#include "app/output/HeldRows.h"
#include "app/output/OutputForm.h"

namespace rayfold {

// The group of one transmitter/receiver pair in the paths file: its attributes, the path rows,
// the combinations that slice them, the interaction string table and the positions. Every
// dataset is appended to as the walk goes; close() writes what is buffered.
class Hdf5PairGroup {
  public:
    Hdf5PairGroup(hid_t file, const std::string& name, const PairDescription& pair,
                  const LocalPosition& txPosition, Hdf5ChunkWriter& writer);

    bool valid() const { return ok_; }
    void receiverPosition(uint32_t rxPoint, const LocalPosition& position);
    bool writeCombination(const Combination& combination, std::span<const PathRecord> records);
    // The same as telling the positions and combinations one by one.
    bool writeHeld(const HeldRows& held);
    bool close();

  private:
    bool writeAttributes(const PairDescription& pair);
    bool writeTxPosition(const LocalPosition& position);
    bool appendCombination(const Combination& combination, uint64_t firstRow, uint32_t rowCount);
    bool appendRecord(const PathRecord& record);
    // stringIndex: the row's string number among the held strings, here.
    bool appendHeldRows(std::span<const HeldRows::Row> rows, std::span<const int32_t> stringIndex);
    int32_t interactionIndex(const std::string& interactions);

    Hdf5Handle group_;
    Hdf5Handle stringType_;  // variable-length bytes of the interaction table
    uint32_t receiverPoints_ = 0;
    uint32_t nextPosition_ = 0;  // the receiver point whose position is due next
    // Keys stay where they are while the map grows: the string table's buffer points into them.
    std::unordered_map<std::string, int32_t> interactions_;
    Hdf5Column pathId_, pathType_, interaction_, power_, phase_, toa_, aoaPhi_, aoaTheta_, aodPhi_,
        aodTheta_;
    Hdf5Column rxPoint_, txElement_, rxElement_, instance_, firstRow_, rowCount_;
    Hdf5Column interactionStrings_;
    Hdf5Column rxPosition_;
    bool ok_ = false;
};

}  // namespace rayfold
