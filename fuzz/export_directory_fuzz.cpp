// A whole results directory from the fuzzer's bytes (see DirectoryArchive.h: an index and the
// files it names, plain or gzip), held in memory, loaded and exported to CSV files as the
// program does it with one worker (the CSV target runs the parallel run too). Whatever the
// directory holds, the export leaves nothing but well-formed CSV files behind.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/CsvFiles.h"
#include "fuzz/support/DirectoryArchive.h"
#include "fuzz/support/ExportTarget.h"

namespace {

// Room for the sample directory several times over; a gzip entry may inflate to more.
constexpr size_t kMaxInputBytes = 256 * 1024;

}  // namespace

const std::string_view rayfold::fuzz::kExportTargetName = "export-directory";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInputBytes) {
        return -1;
    }
    const rayfold::fuzz::ScratchDirectory& directory = rayfold::fuzz::exportScratch();
    std::vector<rayfold::fuzz::ArchiveEntry> entries =
        rayfold::fuzz::readArchive(data, size, rayfold::fuzz::kMaxArchiveEntries);
    // The directory holds this export's files alone: each execution removes what it leaves.
    const auto held =
        rayfold::fuzz::holdFiles(directory.path(), rayfold::fuzz::fileBytesOf(std::move(entries)));
    rayfold::fuzz::exportDirectory(directory.path(), held, false);
    directory.remove(rayfold::fuzz::checkExportedFiles(directory));
    return 0;
}
