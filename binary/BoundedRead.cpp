/*
 * Appends length-prefixed bytes from a stream to a string in steps of up to 64 KiB, so a huge
 * stored length costs no more memory than the data behind it.
 */
#include <rayfold/binary/BoundedRead.h>

#include <algorithm>
#include <cstring>

namespace tarvix::binary {

namespace {
constexpr uint64_t kChunkBytes = 64 * 1024;
}

void readBoundedBytes(BinaryStream& stream, uint64_t length, std::string& text) {
    const uint64_t inData = std::min(length, *stream.remainingBytes());
    uint64_t left = inData;
    while (left > 0 && !stream.shortRead()) {
        const size_t chunk = static_cast<size_t>(std::min(left, kChunkBytes));
        const size_t before = text.size();
        text.resize(before + chunk);
        const int32_t got = stream.read(text.data() + before, 1, chunk);
        // A failed read returns -1 and counts as no bytes.
        text.resize(before + static_cast<size_t>(std::max<int32_t>(got, 0)));
        left -= chunk;
    }
    // With 10 bytes asked and 4 left, 4 are appended and 6 recorded as missing.
    if (inData < length) {
        stream.markShort(length - inData);
    }
}

void cutAtNul(std::string& text) {
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        text.resize(nul);
    }
}

std::string readCountedString(BinaryStream& stream) {
    uint32_t length = 0;
    // If this read fails, length stays 0 and the result is empty.
    stream.readValue(length);
    std::string text;
    readBoundedBytes(stream, length, text);
    cutAtNul(text);
    return text;
}

}  // namespace tarvix::binary
