/*
 * Turns path identifier text into the entries whose type the queries keep, from a file on disk,
 * from held bytes or from a whole string. Each source feeds a PathIdParser, which gathers bytes
 * into tokens and takes them alternately as identifier and word, then finish decides whether the
 * text was whole. Damage is all or nothing: entries read before it are not returned.
 * readPathIdFile reports a missing file apart from one that exists but cannot be used.
 */
#include "app/export/PathIdFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <utility>

#include <unistd.h>

#include <rayfold/binary/HeldFiles.h>
#include <rayfold/binary/PathDataReader.h>
#include <rayfold/binary/PathResults.h>
#include <rayfold/binary/RegularFile.h>

namespace rayfold {

namespace {

constexpr size_t kReadPiece = 1 << 16;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Digits only: no sign, no base prefix, nothing after the number, and no wrap above 2^32 - 1.
std::optional<uint32_t> decimalId(std::string_view token) {
    uint32_t value = 0;
    const char* end = token.data() + token.size();
    const auto [stop, error] = std::from_chars(token.data(), end, value, 10);
    // "12x" stops at the x, and 4294967296 gives an out-of-range error, so both are refused.
    // Leading zeros pass: "007" is 7.
    if (token.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

PathIdRead unusable(std::string reason) {
    PathIdRead read;
    read.outcome = PathIdRead::Outcome::Unusable;
    read.reason = std::move(reason);
    return read;
}

}  // namespace

bool keepsPathId(uint32_t pathId) {
    static const tarvix::binary::PathTypeFilter kQueried = tarvix::binary::queryPathTypes(
        tarvix::binary::ResultType::Cir, tarvix::binary::BuildMode::BinaryIndex);
    return tarvix::binary::acceptsPathType(pathId, kQueried);
}

// The token outlives the call, so pieces may be cut anywhere: "17 ab" followed by "c " gives the
// tokens 17 and abc.
bool PathIdParser::feed(std::string_view bytes) {
    for (const char c : bytes) {
        if (ended_) {
            return false;
        }
        if (!isSpace(c)) {
            // Tested before the byte is added: a token of exactly kMaxPathIdToken bytes is
            // accepted, and one more byte ends the reading.
            if (token_.size() == kMaxPathIdToken) {
                damage_ = "token longer than " + std::to_string(kMaxPathIdToken) + " bytes";
                ended_ = true;
                return false;
            }
            token_ += c;
        } else if (!token_.empty()) {
            takeToken();
        }
    }
    return !ended_;
}

void PathIdParser::takeToken() {
    if (idDue_) {
        const std::optional<uint32_t> id = decimalId(token_);
        if (!id) {
            // A well-formed file is pairs to its end: a line end damaged into a printable byte
            // joins a word to the next identifier and shifts every later token by one.
            damage_ = "no path identifier where pair " + std::to_string(pairs_ + 1) + " begins";
            ended_ = true;
        }
        pendingId_ = id.value_or(0);
        // Without damage the next token is the word; after damage ended_ is set and no further
        // token is taken.
        idDue_ = ended_;
    } else {
        if (keepsPathId(pendingId_)) {
            entries_.push_back({pendingId_, token_});
        }
        // Counts pairs of types that are not kept too, so the number in a damage message is the
        // pair's place in the text, from 1.
        ++pairs_;
        idDue_ = true;
    }
    token_.clear();
}

std::optional<std::vector<PathIdEntry>> PathIdParser::finish() {
    // A token is complete only when white space follows it: "17 a" without a final line end is
    // taken as cut. Empty text passes and yields no entries. Damage found earlier keeps its own
    // reason, as ended_ is then set.
    if (!ended_ && !token_.empty()) {
        damage_ = "ends inside its last token";
    } else if (!ended_ && !idDue_) {
        // As much a cut as one inside a token: the pair is incomplete.
        damage_ = "ends after an identifier without its word";
    }
    if (!damage_.empty()) {
        return std::nullopt;
    }
    ended_ = true;
    return std::move(entries_);
}

std::optional<std::vector<PathIdEntry>> parsePathIds(std::string_view text) {
    PathIdParser parser;
    // The result can be ignored, since finish reports any damage feed met.
    parser.feed(text);
    return parser.finish();
}

namespace {

PathIdRead readFrom(PathIdParser& parser) {
    std::optional<std::vector<PathIdEntry>> entries = parser.finish();
    if (!entries) {
        return unusable(parser.damage());
    }
    PathIdRead read;
    read.outcome = PathIdRead::Outcome::Read;
    read.entries = std::move(*entries);
    return read;
}

PathIdRead readHeld(const std::string& path, const tarvix::binary::HeldFiles& held) {
    const std::vector<uint8_t>* bytes = held.find(path);
    if (bytes == nullptr) {
        // The default outcome is Missing; the disk is not tried for a path that is not held.
        return PathIdRead{};
    }
    PathIdParser parser;
    parser.feed(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return readFrom(parser);
}

}  // namespace

PathIdRead readPathIdFile(const std::string& path, const tarvix::binary::HeldFiles* held) {
    if (held != nullptr) {
        return readHeld(path, *held);
    }
    const tarvix::binary::OpenedForReading opened = tarvix::binary::openForReading(path);
    if (!opened.file.isOpen()) {
        // Only ENOENT means there is no such file; any other error, such as denied permission,
        // makes it Unusable with the system's text as reason.
        return opened.error == ENOENT ? PathIdRead{} : unusable(std::strerror(opened.error));
    }
    if (!opened.isRegular()) {
        return unusable(tarvix::binary::kNotARegularFile);
    }
    const tarvix::binary::FileDescriptor& file = opened.file;
    PathIdParser parser;
    char piece[kReadPiece];
    const auto size = static_cast<uint64_t>(std::max<off_t>(opened.info.st_size, 0));
    uint64_t total = 0;
    while (true) {
        const ssize_t got = ::read(file.get(), piece, sizeof piece);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return unusable(std::strerror(errno));
        }
        // Damage ends the loop as the end of the file does; readFrom then tells the two apart
        // through finish.
        if (got == 0 || !parser.feed(std::string_view(piece, static_cast<size_t>(got)))) {
            break;
        }
        // A short read that reaches the size the open saw is the end: the empty read that would
        // say so is one system call in five of each file's.
        total += static_cast<uint64_t>(got);
        // A file of 70000 bytes ends after reads of 65536 and 4464. One of exactly 65536 fills the
        // piece, so it takes a further, empty read. A short read before the expected size goes on
        // reading.
        if (static_cast<size_t>(got) < sizeof piece && total >= size) {
            break;
        }
    }
    return readFrom(parser);
}

}  // namespace rayfold
