// Arbitrary bytes as a path identifier (".p2m") text, parsed from memory and read from a file:
// both roads must give the same pairs.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/PathIdFile.h"
#include "fuzz/support/ScratchDirectory.h"

namespace {

const rayfold::fuzz::ScratchDirectory& scratch() {
    static const rayfold::fuzz::ScratchDirectory directory("path-ids");
    return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<rayfold::PathIdEntry> parsed = rayfold::parsePathIds(text);
    for (const rayfold::PathIdEntry& entry : parsed) {
        // Words are whitespace-free pieces of the text itself.
        if (entry.interactions.size() > size || entry.interactions.find_first_of(std::string_view(
                                                    " \t\n\v\f\r")) != std::string::npos) {
            std::abort();
        }
    }
    const std::string path = scratch().pathOf("ids.p2m");
    rayfold::fuzz::writeWholeFile(path, data, size);
    const auto read = rayfold::readPathIdFile(path);
    if (!read || *read != parsed) {
        std::abort();
    }
    return 0;
}
