#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "writer/ByteWriter.h"
#include <rayfold/binary/BinaryStream.h>

namespace rayfold::test {

// A stream over bytes it holds itself.
struct HeldStream : tarvix::binary::BinaryStream {
    std::vector<uint8_t> stored;
};

// Opens bytes (gzip-compressed on request) as a file holding them would read, from memory, so
// that a test needs no file.
inline std::unique_ptr<HeldStream> openBytes(const std::vector<uint8_t>& bytes,
                                             const std::string& name, bool gzip = false) {
    auto stream = std::make_unique<HeldStream>();
    stream->stored = gzip ? tarvix::writer::gzipBytes(bytes) : bytes;
    stream->openMemory(stream->stored, name);
    EXPECT_TRUE(stream->isOpen()) << name << ": " << stream->failureReason();
    return stream;
}

inline double doubleAt(const std::vector<uint8_t>& bytes, size_t offset) {
    double value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The first `length` entries.
template <typename T>
std::vector<T> prefix(const std::vector<T>& values, size_t length) {
    return {values.begin(), values.begin() + static_cast<std::ptrdiff_t>(length)};
}

}  // namespace rayfold::test
