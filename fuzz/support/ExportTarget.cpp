#include "fuzz/support/ExportTarget.h"

#include <cstdio>

#include "app/run/Run.h"

namespace rayfold::fuzz {

const ScratchDirectory& exportScratch() {
    static const ScratchDirectory directory(kExportTargetName);
    return directory;
}

void exportDirectory(const std::string& directory, bool parallel) {
    RunOptions options;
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
