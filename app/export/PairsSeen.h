#pragma once

#include <cstdint>
#include <set>
#include <tuple>

namespace tarvix::binary {
struct PathFileEntry;
}

namespace rayfold {

// The pairs a walk has already taken: the index lists a pair once per path results file it is
// split over, but one reader reads all of them.
class PairsSeen {
  public:
    // True the first time entry's pair is asked about.
    bool firstTime(const tarvix::binary::PathFileEntry& entry);

  private:
    std::set<std::tuple<int32_t, int32_t, int32_t>> seen_;
};

}  // namespace rayfold
