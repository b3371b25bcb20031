#pragma once

#include <cstdint>

namespace rayfold {

// The OFDM grid a channels file samples each frequency response on: `subcarriers` offsets
// (k - floor(subcarriers / 2)) * spacingHz from the carrier, k = 0 ... subcarriers - 1.
struct ChannelGrid {
    uint32_t subcarriers = 0;
    double spacingHz = 0;
};

}  // namespace rayfold
