#pragma once

#include <cstdint>
#include <set>
#include <tuple>

namespace tarvix::binary {
struct PathFileEntry;
}

namespace rayfold {

// What identifies an entry's pair: what its reader is built from.
using PairKey = std::tuple<int32_t, int32_t, int32_t>;
PairKey pairKeyOf(const tarvix::binary::PathFileEntry& entry);

// The pairs a walk has already taken: the index lists a pair once per path results file it is
// split over, but one reader reads all of them.
class PairsSeen {
  public:
    // True the first time entry's pair is asked about.
    bool firstTime(const tarvix::binary::PathFileEntry& entry);

  private:
    std::set<PairKey> seen_;
};

}  // namespace rayfold
