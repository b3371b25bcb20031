/*
 * Turns one element pair and instance of a loaded path list into the channel layer's paths, in one
 * pass that drops types outside the requested set and adds to out without clearing it.
 */
#include "app/output/ChannelPaths.h"

namespace rayfold {

using tarvix::binary::PathListBlock;
using tarvix::binary::pathTypeOf;

void appendChannelPaths(const PathListBlock& block, uint16_t t, uint16_t r, uint16_t i,
                        tarvix::channel::PathTypes types, bool angles,
                        const std::vector<uint8_t>& direct,
                        std::vector<tarvix::channel::ChannelPath>& out) {
    for (size_t path = 0; path < block.pathCount(); ++path) {
        const int32_t type = pathTypeOf(block.pathId(path));
        if (!types.contains(type)) {
            continue;
        }
        tarvix::channel::ChannelPath& added = out.emplace_back();
        double triple[3];
        block.triple(path, t, r, i, triple);
        added.power = triple[0];
        added.phase = triple[1];
        added.timeOfArrival = triple[2];
        added.pathType = type;
        if (angles) {
            double values[4];
            block.angles(path, t, r, values);
            added.aoaPhi = values[0];
            added.aoaTheta = values[1];
            added.aodPhi = values[2];
            added.aodTheta = values[3];
        }
        // direct is read at the path's place in the whole list, not among those kept, so unless it
        // is empty it needs a flag for skipped paths too.
        added.lineOfSight = !direct.empty() && direct[path] != 0;
    }
}

}  // namespace rayfold
