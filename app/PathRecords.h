#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvix::binary {
class PathDataReader;
}

namespace rayfold {

// One pair of a path identifier file (".p2m").
struct PathIdEntry {
    uint32_t pathId = 0;       // low 4 bits: the path type
    std::string interactions;  // one whitespace-free word, bytes as read

    bool operator==(const PathIdEntry&) const = default;
};

// One path of one CSV file, in the units of its columns.
struct PathRecord {
    uint32_t pathId = 0;
    std::string interactions;  // empty when the point had no identifier file entries
    double powerDbm = 0;       // dBmW
    double phaseDeg = 0;       // degrees, not wrapped
    double toaSeconds = 0;     // seconds
    double aoaPhiDeg = 0;
    double aoaThetaDeg = 0;
    double aodPhiDeg = 0;
    double aodThetaDeg = 0;
};

// The paths of receiver point `point` for transmitter element e, receiver element f and
// instance i, checked against each other (CIR rows, angle rows, identifier entries) and
// converted. Any inconsistency writes one "    Error: ..." line to standard output and yields an
// empty list: a combination is never exported in part.
std::vector<PathRecord> assemblePathRecords(tarvix::binary::PathDataReader& reader,
                                            std::vector<PathIdEntry> entries, uint32_t point,
                                            uint16_t e, uint16_t f, uint16_t i);

}  // namespace rayfold
