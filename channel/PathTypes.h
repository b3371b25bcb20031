#pragma once

#include <cstdint>
#include <initializer_list>

namespace tarvix::channel {

// Path type codes as the result files number them (the low 4 bits of a path identifier): only
// those that choose what the channel matrix sums.
inline constexpr int32_t kSpecularPath = 1;
inline constexpr int32_t kAggregatePOPath = 2;
inline constexpr int32_t kDiffuseScatteringPath = 4;

// A set of path type codes (0 to 15), or every path whatever its code.
class PathTypes {
  public:
    constexpr PathTypes() = default;

    static constexpr PathTypes of(std::initializer_list<int32_t> codes) {
        PathTypes types;
        for (const int32_t code : codes) {
            types = types.with(code);
        }
        return types;
    }
    // The paths a binary index build's channel matrix sums.
    static constexpr PathTypes channelMatrix() {
        return of({kSpecularPath, kAggregatePOPath, kDiffuseScatteringPath});
    }
    // A text index build's channel matrix sums every path.
    static constexpr PathTypes all() {
        PathTypes types;
        types.every_ = true;
        return types;
    }

    // The same set and one more code, for codes known only at run time; a code outside 0 to 15
    // changes nothing.
    constexpr PathTypes with(int32_t code) const {
        PathTypes types = *this;
        if (code >= 0 && code < 16) {
            types.bits_ |= uint16_t(1u << code);
        }
        return types;
    }

    constexpr bool contains(int32_t code) const {
        return every_ || (code >= 0 && code < 16 && ((bits_ >> code) & 1u) != 0);
    }

  private:
    uint16_t bits_ = 0;
    bool every_ = false;
};

}  // namespace tarvix::channel
