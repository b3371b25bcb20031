#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix::binary {
class HeldFiles;
}

namespace rayfold {

// One pair of a path identifier file (".p2m").
struct PathIdEntry {
    uint32_t pathId = 0;       // low 4 bits: the path type
    std::string interactions;  // one whitespace-free word, bytes as read

    bool operator==(const PathIdEntry&) const = default;
};

// Whether a path identifier is of a type whose entries the parser keeps: those the CIR and
// angle queries return, so that the kept entries pair with their rows one to one.
bool keepsPathId(uint32_t pathId);

// Tokens longer than this make a text damaged: no real interaction string comes near it, and
// the parser holds one token at a time.
inline constexpr size_t kMaxPathIdToken = 4096;

// Parses a path identifier text fed in pieces, holding no more than one token. Tokens are
// separated by ASCII white space and taken in pairs to the end of the text: an unsigned decimal
// 32-bit identifier, then a word. Only the path types the CIR and angle queries return are kept
// (specular 1, display 3, diffuse_scattering 4), in text order, words as raw bytes. The text is
// damaged (and the reading ends) at a token that is not such an identifier where one is due, at
// a token over kMaxPathIdToken bytes, and when it ends inside a token or after an identifier
// without its word (a cut file).
class PathIdParser {
  public:
    // False once the text is found damaged (the rest of it would change nothing).
    bool feed(std::string_view bytes);
    // The pairs, once the text has ended; nullopt when it is damaged (damage() says how).
    std::optional<std::vector<PathIdEntry>> finish();
    const std::string& damage() const { return damage_; }

  private:
    void takeToken();

    std::vector<PathIdEntry> entries_;
    std::string token_;
    std::string damage_;
    uint32_t pendingId_ = 0;
    uint64_t pairs_ = 0;  // read whole, kept or not
    bool idDue_ = true;
    bool ended_ = false;
};

// A whole text through a PathIdParser.
std::optional<std::vector<PathIdEntry>> parsePathIds(std::string_view text);

// What reading a ".p2m" file came to. Anything but Read counts as a file that could not be
// opened.
struct PathIdRead {
    enum class Outcome { Read, Missing, Unusable };
    Outcome outcome = Outcome::Missing;
    std::vector<PathIdEntry> entries;
    std::string reason;  // why an existing file is Unusable: not regular, unreadable, damaged
};

// Reads and parses the file at path (local 8-bit name) in pieces of bounded size. Only a
// regular file is read; among held files when given, where a path not held is missing.
PathIdRead readPathIdFile(const std::string& path, const tarvix::binary::HeldFiles* held = nullptr);

}  // namespace rayfold
