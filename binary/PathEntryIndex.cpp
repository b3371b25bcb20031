/*
 * Files the position of every path file entry under its pair of sets, and again under its single
 * point, in one pass of the constructor. Later questions are map lookups through find(), which
 * gives null for a pair with no entries.
 */
#include <rayfold/binary/PathEntryIndex.h>

namespace tarvix::binary {

namespace {

// Both of() overloads return references, so a miss needs an empty vector that outlives the call.
const std::vector<size_t> kNone;

}  // namespace

PathEntryIndex::PathEntryIndex(const std::vector<PathFileEntry>& entries) {
    for (size_t position = 0; position < entries.size(); ++position) {
        const PathFileEntry& entry = entries[position];
        Pair& pair = pairs_[{entry.txSetId, entry.rxSetId}];
        pair.positions.push_back(position);
        pair.byPoint[entry.singlePointIndex].push_back(position);
        const PathKind kind = pathKindOf(entry.kind);
        // An entry of unknown kind is already filed in both position lists; it is left out only of
        // the kinds.
        if (kind == PathKind::Unknown) {
            continue;
        }
        // Kinds arriving as A, A, B, C leave first = A and other = B.
        if (pair.kinds.first == PathKind::Unknown) {
            pair.kinds.first = kind;
        } else if (pair.kinds.other == PathKind::Unknown && kind != pair.kinds.first) {
            pair.kinds.other = kind;
        }
    }
}

const PathEntryIndex::Pair* PathEntryIndex::find(int32_t txSetId, int32_t rxSetId) const {
    const auto found = pairs_.find({txSetId, rxSetId});
    return found == pairs_.end() ? nullptr : &found->second;
}

const std::vector<size_t>& PathEntryIndex::of(int32_t txSetId, int32_t rxSetId) const {
    const Pair* pair = find(txSetId, rxSetId);
    return pair ? pair->positions : kNone;
}

const std::vector<size_t>& PathEntryIndex::of(int32_t txSetId, int32_t rxSetId,
                                              int32_t singlePoint) const {
    const Pair* pair = find(txSetId, rxSetId);
    if (pair == nullptr) {
        return kNone;
    }
    const auto found = pair->byPoint.find(singlePoint);
    return found == pair->byPoint.end() ? kNone : found->second;
}

PathEntryIndex::Kinds PathEntryIndex::kinds(int32_t txSetId, int32_t rxSetId) const {
    const Pair* pair = find(txSetId, rxSetId);
    return pair ? pair->kinds : Kinds{};
}

}  // namespace tarvix::binary
