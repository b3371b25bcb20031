#pragma once

#include <string>

#include "app/base/DirectoryReport.h"
#include "app/base/RunMessages.h"

namespace rayfold {

// An error of one file: its reason goes to standard error and into the directory's report, so
// that the console and the summary say the same.
inline void recordFileError(RunMessages& messages, DirectoryReport& report, std::string file,
                            std::string reason) {
    messages.reason(file, reason);
    report.errors.push_back({std::move(file), std::move(reason)});
}

}  // namespace rayfold
