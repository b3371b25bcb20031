#include "app/PathIdFile.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>

#include "app/ResultFileName.h"
#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/PathResults.h>
#include <rayfold/binary/ResultType.h>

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

// Only a regular file counts as opened: a FIFO would block the open and a device such as
// /dev/zero would never end, so reading it would exhaust memory.
std::FILE* openRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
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
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openRegularFile(path), &std::fclose);
    if (!file) {
        return std::nullopt;
    }
    std::string text;
    char chunk[1 << 16];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        text.append(chunk, got);
    }
    // A read error part way through counts as a file that could not be read.
    if (std::ferror(file.get())) {
        return std::nullopt;
    }
    return parsePathIds(text);
}

std::vector<PathIdEntry> pathIdsOfPoint(const tarvix::binary::PathFileEntry& entry,
                                        const QString& canonicalDirectory, uint32_t point) {
    // Monostatic results name the identifier file by the receiver point on both sides.
    const int32_t txPoint = entry.kind == tarvix::binary::MonostaticPathResults
                                ? static_cast<int32_t>(point)
                                : entry.singlePointIndex;
    const QString name = resultFileNameIn(tarvix::binary::ResultType::PathIds, canonicalDirectory,
                                          static_cast<uint16_t>(entry.txSetId), txPoint,
                                          static_cast<uint16_t>(entry.rxSetId),
                                          static_cast<int32_t>(point), 0, 0, 0) +
                         QStringLiteral(".p2m");
    std::optional<std::vector<PathIdEntry>> entries =
        readPathIdFile(QFileInfo(name).absoluteFilePath().toLocal8Bit().toStdString());
    if (!entries) {
        std::cout << "    Warning: Path ids file " << name.toLocal8Bit().constData()
                  << " does not exist or could not be opened. No path interaction strings will "
                     "be exported."
                  << std::endl;
        return {};
    }
    return std::move(*entries);
}

}  // namespace rayfold
