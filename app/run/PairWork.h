#pragma once

#include <cstddef>
#include <cstdint>

#include "app/base/RunProgress.h"
#include "app/base/WorkerProgress.h"

namespace rayfold {

// What the work items of one pair in the run's part share: their workers count its points into
// progress as they go, and the planner shows the pair from it while it waits for them.
struct PairWork {
    explicit PairWork(RunProgress& run) : progress(run) {}

    WorkerProgress progress;
    uint64_t points = 0;   // of the pair's ranges in the run's part
    size_t itemsLeft = 0;  // items not yet told; the planner's alone
};

}  // namespace rayfold
