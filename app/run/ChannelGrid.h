#pragma once

#include <cmath>
#include <cstdint>

namespace rayfold {

// The subcarrier grid the channels form takes, whoever parsed it.
inline constexpr uint32_t kMaxSubcarriers = 65536;

inline bool validSubcarrierCount(int64_t count) {
    return count >= 1 && count <= kMaxSubcarriers;
}

inline bool validSubcarrierSpacing(double hertz) {
    return std::isfinite(hertz) && hertz > 0;
}

}  // namespace rayfold
