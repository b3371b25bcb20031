#pragma once

#include <cstddef>
#include <span>

#include <rayfold/channel/ChannelPath.h>

namespace tarvix::channel {

// The paths of many receiver points of one instance, one combination after the other: those of
// receiver point p, transmitter element t and receiver element r are
// paths[firstPath[c]] to paths[firstPath[c + 1] - 1], c = (p * txElements + t) * rxElements + r.
// It views the caller's arrays and owns nothing.
struct PathTable {
    std::span<const ChannelPath> paths;
    std::span<const size_t> firstPath;  // combinations() + 1 offsets into paths, non-decreasing
    size_t points = 0;
    size_t txElements = 1;
    size_t rxElements = 1;

    // Throws std::invalid_argument when the counts overflow or firstPath does not fit them and
    // the paths.
    void check() const;
    size_t combinations() const { return points * txElements * rxElements; }
    std::span<const ChannelPath> combination(size_t c) const {
        return paths.subspan(firstPath[c], firstPath[c + 1] - firstPath[c]);
    }
};

}  // namespace tarvix::channel
