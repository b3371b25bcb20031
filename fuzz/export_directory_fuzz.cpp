// A whole results directory from the fuzzer's bytes (see DirectoryArchive.h: an index and the
// files it names, plain or gzip), loaded and exported to CSV files as the program does it.
#include <cstdint>
#include <cstdio>

#include "app/run/Run.h"
#include "fuzz/support/DirectoryArchive.h"
#include "fuzz/support/ScratchDirectory.h"

namespace {

// Room for the sample directory several times over; a gzip entry may inflate to more.
constexpr size_t kMaxInputBytes = 256 * 1024;

const rayfold::fuzz::ScratchDirectory& scratch() {
    static const rayfold::fuzz::ScratchDirectory directory("export-directory");
    return directory;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The export's lines would drown the fuzzer's own report.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        return 0;
    }
    scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInputBytes) {
        return -1;
    }
    const rayfold::fuzz::ScratchDirectory& directory = scratch();
    directory.clear();
    rayfold::fuzz::layOut(rayfold::fuzz::readArchive(data, size, rayfold::fuzz::kMaxArchiveEntries),
                          directory.path());
    rayfold::run(rayfold::RunOptions{}, {directory.path()});
    directory.clear();
    return 0;
}
