/*
 * Turns a fuzzer's byte string into named file contents and back, and puts those files on disk or
 * in memory. readArchive clamps each length to the bytes that are left, so a cut or random input
 * still parses. Its entries go to layOut, which writes them into a directory, or to fileBytesOf,
 * which keeps them in a map; archiveBytes writes the same flat format from entries.
 */
#include "fuzz/support/DirectoryArchive.h"

#include <algorithm>
#include <cstring>

#include "fuzz/support/ScratchDirectory.h"
#include "writer/ByteWriter.h"

namespace rayfold::fuzz {

namespace {

constexpr uint8_t kCompressBit = 0x80;
constexpr size_t kMaxNameLength = 0x7f;

bool isSafeName(const std::string& name) {
    // The empty test comes first, since front() on an empty string is undefined.
    if (name.empty() || name.front() == '.') {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-';
    });
}

}  // namespace

std::vector<ArchiveEntry> readArchive(const uint8_t* data, size_t size, size_t maxEntries) {
    std::vector<ArchiveEntry> entries;
    size_t at = 0;
    while (at < size && entries.size() < maxEntries) {
        ArchiveEntry entry;
        entry.compress = (data[at] & kCompressBit) != 0;
        // The loop condition keeps size - at - 1 from wrapping. A first byte of 0x85 asks for
        // compression and 5 name bytes; with 3 bytes left, the name gets 3.
        const size_t nameLength = std::min<size_t>(data[at] & ~kCompressBit, size - at - 1);
        ++at;
        entry.name.assign(reinterpret_cast<const char*>(data + at), nameLength);
        at += nameLength;
        uint32_t declared = 0;
        // A size field cut short uses up the input, so the entry then gets no bytes whatever the
        // partial value says.
        const size_t sizeBytes = std::min(sizeof declared, size - at);
        std::memcpy(&declared, data + at, sizeBytes);
        at += sizeBytes;
        const size_t length = std::min<size_t>(declared, size - at);
        entry.bytes.assign(data + at, data + at + length);
        at += length;
        if (!isSafeName(entry.name)) {
            // The number is the entry's index: a bad name in third place becomes "f2".
            entry.name = "f" + std::to_string(entries.size());
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<uint8_t> archiveBytes(const std::vector<ArchiveEntry>& entries) {
    tarvix::writer::ByteWriter out;
    for (const ArchiveEntry& entry : entries) {
        // The length shares its byte with the compress bit, so a longer name is cut to 127
        // characters instead of spilling into bit 7.
        const size_t nameLength = std::min(entry.name.size(), kMaxNameLength);
        out.u8(static_cast<uint8_t>(nameLength | (entry.compress ? kCompressBit : 0)));
        out.raw(entry.name.substr(0, nameLength));
        out.u32(static_cast<uint32_t>(entry.bytes.size()));
        out.append(entry.bytes);
    }
    return out.bytes();
}

void layOut(const std::vector<ArchiveEntry>& entries, const std::string& directory) {
    for (const ArchiveEntry& entry : entries) {
        const std::string path = directory + "/" + entry.name;
        if (entry.compress) {
            tarvix::writer::saveFile(path, entry.bytes, true);
        } else {
            writeWholeFile(path, entry.bytes.data(), entry.bytes.size());
        }
    }
}

std::map<std::string, std::vector<uint8_t>> fileBytesOf(std::vector<ArchiveEntry> entries) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (ArchiveEntry& entry : entries) {
        // entries is this function's own copy, so uncompressed bytes can be moved out of it.
        files[entry.name] =
            entry.compress ? tarvix::writer::gzipBytes(entry.bytes) : std::move(entry.bytes);
    }
    return files;
}

}  // namespace rayfold::fuzz
