#pragma once

namespace rayfold {

struct ResultSet;
struct DirectoryReport;
class RunMessages;
class RunProgress;

// Exports every pair of a loaded set, each once however many path files the index lists it in,
// into one file, paths.h5, in the set's output folder (its own directory unless
// set.outputDirectory names another). Its lines and reasons go to messages, its counts into
// report, as the CSV export's do; false (and no paths.h5 written) when the set is not loaded, a
// reader for a pair cannot be built or the file could not be written. Combinations skipped with
// an error line are counted in report, not failed here.
// workers: threads that read pairs and compress chunks at once (at least 1).
bool exportResultSetHdf5(const ResultSet& set, RunMessages& messages, DirectoryReport& report,
                         RunProgress& progress, unsigned workers = 1);

}  // namespace rayfold
