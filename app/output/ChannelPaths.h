#pragma once

#include <cstdint>
#include <vector>

#include <rayfold/binary/PathResults.h>
#include <rayfold/channel/ChannelPath.h>
#include <rayfold/channel/PathTypes.h>

namespace rayfold {

// Appends the paths of element pair (t, r) and instance i of a loaded path list whose type
// `types` holds, in file order, as the channel layer takes them: with angles, their four angles
// too, and line of sight from direct (one flag per path of the list; empty: none). The indices
// must lie within the list's counts.
void appendChannelPaths(const tarvix::binary::PathListBlock& block, uint16_t t, uint16_t r,
                        uint16_t i, tarvix::channel::PathTypes types, bool angles,
                        const std::vector<uint8_t>& direct,
                        std::vector<tarvix::channel::ChannelPath>& out);

}  // namespace rayfold
