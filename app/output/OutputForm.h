#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace rayfold {

class HeldRows;

// One path of one combination, in the units of the exported columns.
struct PathRecord {
    uint32_t pathId = 0;       // low 4 bits: the path type
    std::string interactions;  // empty when the point had no identifier file entries
    double powerDbm = 0;       // dBmW
    double phaseDeg = 0;       // degrees, not wrapped
    double toaSeconds = 0;     // seconds
    double aoaPhiDeg = 0;      // degrees
    double aoaThetaDeg = 0;
    double aodPhiDeg = 0;
    double aodThetaDeg = 0;
};

// What an output form is told of the pair it is about to receive.
struct PairDescription {
    uint32_t txSetId = 0;
    uint32_t rxSetId = 0;
    int32_t txPoint = 0;  // the entry's single point index
    int32_t kind = 0;     // path results kind of the pair's files
    uint16_t txElements = 0;
    uint16_t rxElements = 0;
    uint16_t instances = 0;
    uint32_t receiverPoints = 0;
    // W by instance, from the transmitter antenna; shorter where it holds none.
    std::vector<double> inputPowers;
};

// One CSV file's worth of paths: receiver point, elements and instance, counted from 0.
struct Combination {
    uint32_t rxPoint = 0;
    uint16_t txElement = 0;
    uint16_t rxElement = 0;
    uint16_t instance = 0;
    // The point's ".p2m" file was read and pairs with its paths: line of sight is known.
    bool interactionsRead = false;
};

// A position in the result set's local frame (metres); NaN where it is unknown.
struct LocalPosition {
    double x = 0;
    double y = 0;
    double z = 0;
};

// A form the export of a results directory can feed: CSV files, an HDF5 dataset. A walk calls
// beginPair, then for each receiver point in ascending order receiverPosition and the
// point's combinations, then endPair. False from any call means something
// was not written; the walk goes on and the directory fails.
class OutputForm {
  public:
    virtual ~OutputForm() = default;

    virtual bool beginPair(const PairDescription& pair, const LocalPosition& txPosition) = 0;
    // False when the form has no use for receiver positions: the walk then reads no location
    // and passes an unknown position to receiverPosition.
    virtual bool wantsPositions() const { return true; }
    virtual void receiverPosition(uint32_t rxPoint, const LocalPosition& position) = 0;
    // True when the form takes every combination the point's file holds, those without records
    // included (with none); else it is given only those with records.
    virtual bool wantsEmptyCombinations() const { return false; }
    virtual bool writeCombination(const Combination& combination,
                                  std::span<const PathRecord> records) = 0;
    // What a walk of some of the pair's points held, told at once in its order: by default one
    // position and one combination at a time.
    virtual bool writeHeld(const HeldRows& rows);
    virtual bool endPair() = 0;
};

}  // namespace rayfold
