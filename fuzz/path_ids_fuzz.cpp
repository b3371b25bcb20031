// Arbitrary bytes as a path identifier (".p2m") text: parsed whole, fed to the parser in pieces
// (the first byte picks their size) and read from a file, all three roads must agree.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/export/PathIdFile.h"
#include "fuzz/support/ScratchDirectory.h"

namespace {

const rayfold::fuzz::ScratchDirectory& scratch() {
    static const rayfold::fuzz::ScratchDirectory directory("path-ids");
    return directory;
}

std::optional<std::vector<rayfold::PathIdEntry>> parseInPieces(std::string_view text,
                                                               size_t piece) {
    rayfold::PathIdParser parser;
    for (size_t at = 0; at < text.size(); at += piece) {
        if (!parser.feed(text.substr(at, piece))) {
            break;
        }
    }
    return parser.finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto whole = rayfold::parsePathIds(text);
    for (const rayfold::PathIdEntry& entry : whole.value_or(std::vector<rayfold::PathIdEntry>{})) {
        // Words are whitespace-free pieces of the text itself.
        if (entry.interactions.size() > std::min(size, rayfold::kMaxPathIdToken) ||
            entry.interactions.find_first_of(std::string_view(" \t\n\v\f\r")) !=
                std::string::npos) {
            std::abort();
        }
    }
    const size_t piece = size == 0 ? 1 : 1 + data[0] % 17;
    if (parseInPieces(text, piece) != whole) {
        std::abort();
    }
    const std::string path = scratch().pathOf("ids.p2m");
    rayfold::fuzz::writeWholeFile(path, data, size);
    const rayfold::PathIdRead read = rayfold::readPathIdFile(path);
    const bool readWhole = read.outcome == rayfold::PathIdRead::Outcome::Read;
    if (readWhole != whole.has_value() || (readWhole && read.entries != *whole)) {
        std::abort();
    }
    return 0;
}
