#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rayfold::fuzz {

// One file of a results directory as the whole-directory targets lay it out.
struct ArchiveEntry {
    std::string name;
    std::vector<uint8_t> bytes;
    bool compress = false;  // gzip-compressed when laid out
};

// A flat archive of a directory, so that a fuzzer's bytes describe every file at once. Each
// entry is one byte (bit 7: compress on layout; bits 0-6: name length), the name, a
// little-endian u32 size and the bytes. A cut entry keeps what is there. Names are kept to
// [A-Za-z0-9._-] without a leading dot, so no entry escapes the directory or hides in it; any
// other name becomes "fN".
std::vector<ArchiveEntry> readArchive(const uint8_t* data, size_t size, size_t maxEntries);

// The entries the whole-directory target reads from one input.
inline constexpr size_t kMaxArchiveEntries = 64;
std::vector<uint8_t> archiveBytes(const std::vector<ArchiveEntry>& entries);

// Writes each entry into directory (which must exist); later entries replace earlier ones of
// the same name.
void layOut(const std::vector<ArchiveEntry>& entries, const std::string& directory);

// Each entry by name, its bytes as a file would hold them (gzip-compressed when marked); later
// entries replace earlier ones of the same name.
std::map<std::string, std::vector<uint8_t>> fileBytesOf(std::vector<ArchiveEntry> entries);

}  // namespace rayfold::fuzz
