#include "fuzz/support/ExportTarget.h"

#include <cstdio>

#include "app/run/Run.h"
#include <rayfold/binary/HeldFiles.h>

namespace rayfold::fuzz {

const ScratchDirectory& exportScratch() {
    static const ScratchDirectory directory(kExportTargetName);
    return directory;
}

std::shared_ptr<const tarvix::binary::HeldFiles> holdFiles(
    const std::string& directory, std::map<std::string, std::vector<uint8_t>> files) {
    auto held = std::make_shared<tarvix::binary::HeldFiles>();
    for (auto& [name, bytes] : files) {
        held->add(directory + "/" + name, std::move(bytes));
    }
    return held;
}

void exportDirectory(const std::string& directory,
                     const std::shared_ptr<const tarvix::binary::HeldFiles>& held, bool parallel) {
    RunOptions options;
    options.heldDirectories[directory] = held;
    // A worker thread costs more than the export of a fuzzer's input; two are enough to run
    // every road of the parallel run.
    options.jobs = parallel ? 2 : 1;
    rayfold::run(options, {directory});
}

}  // namespace rayfold::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        return 0;
    }
    rayfold::fuzz::exportScratch();
    return 0;
}
