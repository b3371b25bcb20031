#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/ScratchDirectory.h"

namespace tarvix::binary {
class HeldFiles;
}

namespace rayfold::fuzz {

// What the targets that run a whole export share. Such a target defines kExportTargetName; by
// calling exportScratch it also takes this file's LLVMFuzzerInitialize, which sends the export's
// standard output (it would drown the fuzzer's report) to /dev/null and makes the directory.

// Tells this target's scratch directories apart from other targets': "csv-export".
extern const std::string_view kExportTargetName;

// The directory this process lays its results directories out in.
const ScratchDirectory& exportScratch();

// The files (by name, as a file would hold them) of a results directory at directory, held in
// memory.
std::shared_ptr<const tarvix::binary::HeldFiles> holdFiles(
    const std::string& directory, std::map<std::string, std::vector<uint8_t>> files);

// Exports directory, its files held, as the command line does with one worker, or with two
// (the parallel run: its plan, its report merge and the order of its lines). Nothing is read
// from disk; the CSV files are written into directory.
void exportDirectory(const std::string& directory,
                     const std::shared_ptr<const tarvix::binary::HeldFiles>& held, bool parallel);

}  // namespace rayfold::fuzz
