#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/output/OutputForm.h"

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

// The paths of receiver point `point` for transmitter element e, receiver element f and
// instance i, checked against each other (CIR rows, angle rows, identifier entries) and
// converted. Any inconsistency writes one "    Error: ..." line to standard output and yields an
// empty list: a combination is never exported in part.
std::vector<PathRecord> assemblePathRecords(tarvix::binary::PathDataReader& reader,
                                            std::vector<PathIdEntry> entries, uint32_t point,
                                            uint16_t e, uint16_t f, uint16_t i);

}  // namespace rayfold
