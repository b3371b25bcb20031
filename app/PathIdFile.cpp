#include "app/PathIdFile.h"

#include <charconv>
#include <cstdio>
#include <memory>

#include "binary/PathResults.h"

namespace rayfold {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The next white-space-separated token from pos on; empty at the end of the text.
std::string_view nextToken(std::string_view text, size_t& pos) {
    while (pos < text.size() && isSpace(text[pos])) {
        ++pos;
    }
    const size_t start = pos;
    while (pos < text.size() && !isSpace(text[pos])) {
        ++pos;
    }
    return text.substr(start, pos - start);
}

// Digits only: no sign, no base prefix, nothing after the number, and no wrap above 2^32 - 1.
std::optional<uint32_t> decimalId(std::string_view token) {
    uint32_t value = 0;
    const char* end = token.data() + token.size();
    const auto [stop, error] = std::from_chars(token.data(), end, value, 10);
    if (token.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

bool isQueriedType(uint32_t pathId) {
    const int32_t type = tarvix::binary::pathTypeOf(pathId);
    return type == tarvix::binary::SpecularPath || type == tarvix::binary::DisplayPath ||
           type == tarvix::binary::DiffuseScatteringPath;
}

}  // namespace

std::vector<PathIdEntry> parsePathIds(std::string_view text) {
    std::vector<PathIdEntry> entries;
    size_t pos = 0;
    // Every pass consumes at least one token, so the loop ends with the text.
    while (true) {
        const std::string_view idToken = nextToken(text, pos);
        const std::optional<uint32_t> pathId = decimalId(idToken);
        if (!pathId) {
            break;
        }
        const std::string_view word = nextToken(text, pos);
        if (isQueriedType(*pathId)) {
            entries.push_back({*pathId, std::string(word)});
        }
        if (word.empty()) {
            break;
        }
    }
    return entries;
}

std::optional<std::vector<PathIdEntry>> readPathIdFile(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) {
        return std::nullopt;
    }
    std::string text;
    char chunk[1 << 16];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        text.append(chunk, got);
    }
    // A directory opens on some systems and fails on the first read.
    if (std::ferror(file.get())) {
        return std::nullopt;
    }
    return parsePathIds(text);
}

}  // namespace rayfold
