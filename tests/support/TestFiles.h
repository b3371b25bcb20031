/*
 * Gives each test a private directory and helpers that build paths and files under it. SetUp must
 * succeed first, since the helpers prefix dir_ to the names they get.
 */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "writer/ByteWriter.h"

namespace rayfold::test {

// A fresh, empty directory per test, removed afterwards.
class TempDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/rayfold-XXXXXX";
        // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Resolves symbolic links in the temporary path.
        dir_ = std::filesystem::canonical(pattern).string();
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string makeDir(const std::string& name) const {
        std::filesystem::create_directories(path(name));
        return path(name);
    }
    std::string save(const std::string& name, const std::vector<uint8_t>& bytes,
                     bool gzip = false) const {
        tarvix::writer::saveFile(path(name), bytes, gzip);
        return path(name);
    }

    std::string dir_;
};

}  // namespace rayfold::test
