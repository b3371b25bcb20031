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

// Saves bytes under the test temp directory (gzip-compressed on request) and opens them.
inline std::unique_ptr<binary::BinaryStream> openBytes(const std::vector<uint8_t>& bytes,
                                                       const std::string& name, bool gzip = false) {
    const std::string path = ::testing::TempDir() + name + (gzip ? ".gz" : "");
    writer::saveFile(path, bytes, gzip);
    auto stream = std::make_unique<binary::BinaryStream>();
    stream->open(path, binary::BinaryStream::Read, false);
    EXPECT_TRUE(stream->isOpen()) << path;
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
