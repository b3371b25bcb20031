#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <rayfold/binary/PathResults.h>
#include <rayfold/channel/ChannelPath.h>
#include <rayfold/channel/ChannelStatistics.h>
#include <rayfold/channel/PathTypes.h>

#include "app/export/PathIdFile.h"

namespace rayfold::python {

// A receiver point's paths as the channel layer takes them: its path list's values and, from its
// ".p2m" file, which of them is the direct path.

// Line of sight per path of a point's list.
struct PointInteractions {
    tarvix::channel::InteractionStrings strings = tarvix::channel::InteractionStrings::Missing;
    std::vector<uint8_t> direct;  // per path of the list (empty when Missing): "Tx-Rx"
};

// Pairs the file's entries (those of the types the CIR query returns, in file order) with those
// paths of the list. Missing when the file is missing, or lists none of them while the list holds
// some (the export then writes no interaction strings either). Throws FileError for a file that
// exists but cannot be read or parsed, and a damaged-file error for entries that do not match
// the list (another count, another path identifier).
PointInteractions interactionsOf(const tarvix::binary::PathListBlock& block,
                                 const rayfold::PathIdRead& read, const std::string& file,
                                 uint32_t point);

// Throws QueryError when the list holds no record to prove its header's counts and those
// claim more than kMaxUnprovenElementPairs combinations: a damaged header would otherwise have
// the caller produce billions of empty ones.
void checkClaimedCombinations(const tarvix::binary::PathListBlock& block, uint32_t point,
                              uint64_t combinations);

// A filter's codes as a channel layer set: every path for AnyPath or an empty filter, as
// acceptsPathType takes them.
tarvix::channel::PathTypes channelPathTypes(const tarvix::binary::PathTypeFilter& filter);

}  // namespace rayfold::python
