#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/export/PathIdFile.h"
#include "app/output/OutputForm.h"

namespace tarvix::binary {
class PathDataReader;
}

namespace rayfold {

class RunMessages;

// Why a combination yields no records.
enum class AssemblyFault {
    None,
    CirUnreadable,     // the CIR query failed
    AnglesUnreadable,  // the angle query failed
    CountMismatch,     // path counts of CIR, angles or identifiers differ: a fact of the point
    RecordMismatch,    // a row's width, path ids, source ids or power
};

// The files a receiver point's records come from, named in the reasons of its errors.
struct PointSources {
    std::string pathResults;  // the path results file holding the point
    std::string pathIds;      // the point's ".p2m" file
};

// Element and instance counts: of a pair, or of the file holding one of its points.
struct ElementCounts {
    uint16_t txElements = 0;
    uint16_t rxElements = 0;
    uint16_t instances = 0;
};

// Says once, with the CIR line of a combination that cannot be read, that the file holding
// receiver point `point` has fewer elements or instances than its pair (`held` against `pair`).
void reportMissingCombinations(uint32_t point, const ElementCounts& held, const ElementCounts& pair,
                               const PointSources& sources, RunMessages& messages);

// The paths of one combination, checked against each other (CIR rows, angle rows, identifier
// entries) and converted into records (replacing those given). Any inconsistency writes its one
// "    Error: ..." line and a reason naming the file at fault, and leaves records empty: a
// combination is never exported in part.
AssemblyFault assemblePathRecords(tarvix::binary::PathDataReader& reader,
                                  const std::vector<PathIdEntry>& entries,
                                  const Combination& combination, const PointSources& sources,
                                  RunMessages& messages, std::vector<PathRecord>& records);

}  // namespace rayfold
