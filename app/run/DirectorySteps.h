#pragma once

#include <string>

#include "app/base/DirectoryReport.h"
#include "app/base/RunMessages.h"
#include "app/base/RunProgress.h"
#include "app/export/ResultSet.h"
#include "app/run/RunOptions.h"

namespace rayfold {

// Points the set at OUT/NAME, creating it when missing; without an output folder the files go
// beside their inputs. False (the reason told and recorded) when the folder cannot be made.
bool prepareOutputFolder(const RunOptions& options, ResultSet& set, DirectoryReport& report,
                         RunMessages& messages);

// Loads the set (from the files the options hold for it, if any); any failure of the load,
// running out of memory included, fails the directory alone.
bool loadOrReport(const RunOptions& options, ResultSet& set, RunMessages& messages,
                  DirectoryReport& report);

// Exports a loaded set, its output folder prepared, in the run's form on one worker.
bool exportInForm(const RunOptions& options, const ResultSet& set, RunMessages& messages,
                  DirectoryReport& report, RunProgress& progress);

// The line that ends a directory whose export failed.
std::string unwritableLine(const RunOptions& options, const std::string& directory);

}  // namespace rayfold
