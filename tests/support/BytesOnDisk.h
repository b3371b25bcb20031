#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "writer/ByteWriter.h"
#include <rayfold/binary/BinaryStream.h>

namespace testsupport {

// A fresh temporary file name per call, unique within the test program.
inline std::string uniqueTempPath(const std::string& suffix) {
    static int counter = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "t";
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    return ::testing::TempDir() + name + "_" + std::to_string(++counter) + suffix;
}

// Saves bytes (plain or gzip) and opens a read stream on them.
inline std::unique_ptr<tarvix::binary::BinaryStream> streamOver(const std::vector<uint8_t>& bytes,
                                                                bool gzip = false) {
    const std::string path = uniqueTempPath(gzip ? ".bin.gz" : ".bin");
    tarvix::writer::saveFile(path, bytes, gzip);
    auto stream = std::make_unique<tarvix::binary::BinaryStream>();
    stream->open(path, tarvix::binary::BinaryStream::Read, gzip);
    EXPECT_TRUE(stream->isOpen()) << path;
    return stream;
}

// The first `length` entries.
template <typename T>
inline std::vector<T> prefix(const std::vector<T>& bytes, size_t length) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)};
}

// Everything written to standard output (std::cout and C stdio) while running f.
template <typename F>
std::string capturedOutput(F&& f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace testsupport
