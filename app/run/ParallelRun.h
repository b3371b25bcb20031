#pragma once

#include <string>
#include <vector>

#include "app/base/RunMessages.h"
#include "app/base/RunProgress.h"
#include "app/base/RunReport.h"
#include "app/run/RunOptions.h"

namespace rayfold {

// runInto on several workers, or on part of the work (--shard): each pair's receiver-point
// ranges are work items, exported at once, their lines and counts held and told in the order a
// sequential run tells them, so that the run says and writes what it would on one worker.
void runInParallel(RunReport& report, const RunOptions& options,
                   const std::vector<std::string>& directories, RunMessages& messages,
                   RunProgress& progress);

}  // namespace rayfold
