#pragma once

#include <string>
#include <vector>

#include "app/base/RunMessages.h"
#include "app/base/RunProgress.h"
#include "app/base/RunReport.h"
#include "app/run/RunOptions.h"

namespace rayfold {

// Messages that go nowhere, and a progress nobody watches: for callers that only want the
// report.
RunMessages& silentMessages();
RunProgress& unwatchedProgress();

// Loads and exports each directory in order (local 8-bit paths, as given), telling messages and
// progress as it goes, and returns what became of each. The one entry point of every front end.
RunReport run(const RunOptions& options, const std::vector<std::string>& directories,
              RunMessages& messages = silentMessages(),
              RunProgress& progress = unwatchedProgress());

// The same into a report the caller holds, so that what was done survives an exception (out of
// memory) that ends the run early.
void runInto(RunReport& report, const RunOptions& options,
             const std::vector<std::string>& directories, RunMessages& messages,
             RunProgress& progress);

}  // namespace rayfold
