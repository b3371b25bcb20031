#pragma once

namespace rayfold {

struct ResultSet;
struct DirectoryReport;
class RunMessages;
class RunProgress;

// Writes the statistics of every combination of every pair of a loaded set, each pair once,
// into one file, stats.csv, in the set's output folder (its own directory unless
// set.outputDirectory names another). Its lines and reasons go to messages, its counts into
// report, as the CSV export's do. A pair whose reader cannot be built fails the directory, yet
// stats.csv is written with the rows of the pairs told before it, as the CSV form keeps their
// files; false when anything failed, with no stats.csv written when the file itself could not
// be. workers: threads that read pairs at once (at least 1).
bool exportResultSetStats(const ResultSet& set, RunMessages& messages, DirectoryReport& report,
                          RunProgress& progress, unsigned workers = 1);

}  // namespace rayfold
