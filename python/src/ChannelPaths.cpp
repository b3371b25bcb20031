/*
 * Prepares a receiver point's path list for the channel computation. interactionsOf walks the list
 * beside the entries of the point's interaction file and flags the line-of-sight paths. It counts
 * the kept paths first, so a file that cannot match is refused before pairing starts. The other
 * two functions stand alone: one bounds the combinations claimed by an empty list, the other turns
 * a path type filter into the channel layer's set.
 */
#include "ChannelPaths.h"

#include <algorithm>

#include "FileError.h"
#include "QueryError.h"

namespace rayfold::python {

using tarvix::binary::PathListBlock;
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
    // With no entries and no kept paths either, the code goes on: the result is then Read with all
    // flags 0, not Missing.
    if (read.entries.empty() && listed > 0) {
        return interactions;
    }
    // Equal counts keep read.entries[next++] in bounds below, since both loops apply the same
    // keepsPathId test: 5 paths with 3 kept need exactly 3 entries.
    if (read.entries.size() != listed) {
        throwMismatch(file, "lists " + std::to_string(read.entries.size()) +
                                " paths of the exported types; point " + std::to_string(point) +
                                " holds " + std::to_string(listed));
    }
    // Sized for the whole list, so direct[path] shares the block's index; skipped paths keep 0.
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
    // A claim equal to the limit still passes, and a list with at least one path is not tested.
    if (block.pathCount() == 0 && combinations > tarvix::binary::kMaxUnprovenElementPairs) {
        throw QueryError("the path list of point " + std::to_string(point) +
                         " claims more element pairs than it holds");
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
