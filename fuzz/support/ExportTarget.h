#pragma once

#include <string>
#include <string_view>

#include "fuzz/support/ScratchDirectory.h"

namespace rayfold::fuzz {

// What the targets that run a whole export share. Such a target defines kExportTargetName; by
// calling exportScratch it also takes this file's LLVMFuzzerInitialize, which sends the export's
// standard output (it would drown the fuzzer's report) to /dev/null and makes the directory.

// Tells this target's scratch directories apart from other targets': "csv-export".
extern const std::string_view kExportTargetName;

// The directory this process lays its results directories out in.
const ScratchDirectory& exportScratch();

// Exports directory as the command line does with one worker, or with two (the parallel run:
// its plan, its report merge and the order of its lines).
void exportDirectory(const std::string& directory, bool parallel);

}  // namespace rayfold::fuzz
