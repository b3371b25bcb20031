#include "app/export/PairsSeen.h"

#include <rayfold/binary/BinaryIndex.h>

namespace rayfold {

bool PairsSeen::firstTime(const tarvix::binary::PathFileEntry& entry) {
    return seen_.insert({entry.txSetId, entry.rxSetId, entry.singlePointIndex}).second;
}

}  // namespace rayfold
