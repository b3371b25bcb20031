#pragma once

#include <cmath>
#include <cstdint>

namespace rayfold {

// The OFDM grid a channels file samples each frequency response on: `subcarriers` offsets
// (k - floor(subcarriers / 2)) * spacingHz from the carrier, k = 0 ... subcarriers - 1.
struct ChannelGrid {
    uint32_t subcarriers = 0;
    double spacingHz = 0;
};

// What the command line and the Python module accept for a grid.
inline constexpr uint32_t kMaxSubcarriers = 65536;

inline bool validSubcarrierCount(int64_t count) {
    return count >= 1 && count <= kMaxSubcarriers;
}

inline bool validSubcarrierSpacing(double hertz) {
    return std::isfinite(hertz) && hertz > 0;
}

}  // namespace rayfold
