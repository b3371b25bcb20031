#pragma once

#include <cstdint>

namespace rayfold::bench {

// Values in [0, 1) with a realistic spread, so that gzip compresses no better than on
// simulator output; the same sequence on every run.
class SpreadValues {
  public:
    double next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state_ >> 11) * 0x1.0p-53;
    }

  private:
    uint64_t state_ = 12345;
};

}  // namespace rayfold::bench
