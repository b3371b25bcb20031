#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "writer/ByteWriter.h"
#include <rayfold/binary/BinaryStream.h>

namespace tarvix::testing {

// A stream over bytes it holds itself.
struct HeldStream : binary::BinaryStream {
    std::vector<uint8_t> stored;
};

// Opens bytes (gzip-compressed on request) as a file holding them would read, from memory.
inline std::unique_ptr<HeldStream> openBytes(const std::vector<uint8_t>& bytes,
                                             const std::string& name, bool gzip = false) {
    auto stream = std::make_unique<HeldStream>();
    stream->stored = gzip ? writer::gzipBytes(bytes) : bytes;
    stream->openMemory(stream->stored, name);
    EXPECT_TRUE(stream->isOpen()) << name << ": " << stream->failureReason();
    return stream;
}

inline double doubleAt(const std::vector<uint8_t>& bytes, size_t offset) {
    double value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

inline std::vector<uint8_t> prefix(const std::vector<uint8_t>& bytes, size_t length) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length));
}

}  // namespace tarvix::testing
