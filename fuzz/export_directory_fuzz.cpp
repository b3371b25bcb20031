// A whole results directory from the fuzzer's bytes (see DirectoryArchive.h: an index and the
// files it names, plain or gzip), loaded and exported to CSV files as the program does it with
// one worker (the CSV target runs the parallel run too).
#include <cstdint>
#include <set>
#include <string>
#include <vector>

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
    const std::vector<rayfold::fuzz::ArchiveEntry> entries =
        rayfold::fuzz::readArchive(data, size, rayfold::fuzz::kMaxArchiveEntries);
    // What the last input left (its files, the export's CSV files) goes, but for the files this
    // one writes again: the export sees this input's files only.
    std::set<std::string> names;
    for (const rayfold::fuzz::ArchiveEntry& entry : entries) {
        names.insert(entry.name);
    }
    directory.keepOnly(names);
    rayfold::fuzz::layOut(entries, directory.path());
    rayfold::fuzz::exportDirectory(directory.path(), false);
    return 0;
}
