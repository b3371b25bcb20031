#pragma once

#include <gtest/gtest.h>

#include <string>

namespace rayfold::test {

// Everything written to standard output (std::cout and C stdio) while running f.
template <typename F>
std::string capturedOutput(F&& f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace rayfold::test
