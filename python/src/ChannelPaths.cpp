#include "ChannelPaths.h"

#include <algorithm>

#include "FileError.h"
#include "QueryError.h"

namespace rayfold::python {

using tarvix::binary::PathListBlock;
using tarvix::channel::ChannelPath;
using tarvix::channel::InteractionStrings;

namespace {

[[noreturn]] void throwMismatch(const std::string& file, const std::string& reason) {
    throw FileError(FileError::Kind::Damaged, file, reason);
}

}  // namespace

PointInteractions interactionsOf(const PathListBlock& block, const rayfold::PathIdRead& read,
                                 const std::string& file, uint32_t point) {
    using Outcome = rayfold::PathIdRead::Outcome;
    PointInteractions interactions;
    if (read.outcome == Outcome::Unusable) {
        throw fileErrorAt(file, read.reason);
    }
    if (read.outcome == Outcome::Missing) {
        return interactions;
    }
    size_t listed = 0;
    for (size_t path = 0; path < block.pathCount(); ++path) {
        listed += rayfold::keepsPathId(block.pathId(path)) ? 1 : 0;
    }
    if (read.entries.empty() && listed > 0) {
        return interactions;
    }
    if (read.entries.size() != listed) {
        throwMismatch(file, "lists " + std::to_string(read.entries.size()) +
                                " paths of the exported types; point " + std::to_string(point) +
                                " holds " + std::to_string(listed));
    }
    interactions.direct.assign(block.pathCount(), 0);
    size_t next = 0;
    for (size_t path = 0; path < block.pathCount(); ++path) {
        const uint32_t id = block.pathId(path);
        if (!rayfold::keepsPathId(id)) {
            continue;
        }
        const rayfold::PathIdEntry& entry = read.entries[next++];
        if (entry.pathId != id) {
            throwMismatch(file, "path " + std::to_string(path) + " of point " +
                                    std::to_string(point) + ": id " + std::to_string(id) +
                                    " in the path results, " + std::to_string(entry.pathId) +
                                    " in the identifier file");
        }
        interactions.direct[path] = tarvix::channel::isLineOfSight(entry.interactions) ? 1 : 0;
    }
    interactions.strings = InteractionStrings::Read;
    return interactions;
}

void checkClaimedCombinations(const PathListBlock& block, uint32_t point, uint64_t combinations) {
    if (block.pathCount() == 0 && combinations > tarvix::binary::kMaxUnprovenElementPairs) {
        throw QueryError("the path list of point " + std::to_string(point) +
                         " claims more element pairs than it holds");
    }
}

void appendChannelPaths(const PathListBlock& block, uint16_t t, uint16_t r, uint16_t i,
                        tarvix::channel::PathTypes types, bool angles,
                        const std::vector<uint8_t>& direct, std::vector<ChannelPath>& out) {
    for (size_t path = 0; path < block.pathCount(); ++path) {
        const int32_t type = tarvix::binary::pathTypeOf(block.pathId(path));
        if (!types.contains(type)) {
            continue;
        }
        ChannelPath& added = out.emplace_back();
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
        added.lineOfSight = !direct.empty() && direct[path] != 0;
    }
}

tarvix::channel::PathTypes channelPathTypes(const tarvix::binary::PathTypeFilter& filter) {
    // Empty accepts every path, as acceptsPathType has it.
    if (filter.empty() ||
        std::find(filter.begin(), filter.end(), tarvix::binary::AnyPath) != filter.end()) {
        return tarvix::channel::PathTypes::all();
    }
    tarvix::channel::PathTypes types;
    for (const int32_t code : filter) {
        types = types.with(code);
    }
    return types;
}

}  // namespace rayfold::python
