/*
 * Recognises repeated index entries of one pair by a set of keys, whose insertion tells whether
 * the key was new.
 */
#include "app/export/PairsSeen.h"

#include <rayfold/binary/BinaryIndex.h>

namespace rayfold {

PairKey pairKeyOf(const tarvix::binary::PathFileEntry& entry) {
    return {entry.txSetId, entry.rxSetId, entry.singlePointIndex};
}

bool PairsSeen::firstTime(const tarvix::binary::PathFileEntry& entry) {
    return seen_.insert(pairKeyOf(entry)).second;
}

}  // namespace rayfold
