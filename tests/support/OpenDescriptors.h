#pragma once

#include <cstddef>
#include <filesystem>

namespace rayfold::test {

// The descriptors this process has open now (the listing's own included).
inline size_t openDescriptorCount() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

}  // namespace rayfold::test
