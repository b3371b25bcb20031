#pragma once

namespace rayfold {

struct ResultSet;
struct DirectoryReport;
class OutputForm;
class RunMessages;
class RunProgress;

// Which of a set's path file entries a walk takes: every one under its own heading, or each
// pair once (the index lists a pair once per file it is split over) under a heading naming it.
enum class EntryWalk { EveryEntry, EachPairOnce };

// Exports the path file entries of a loaded set into form, each pair walked by a PairExport and
// its lines and reasons sent to messages. Fills report (pairs, points, files, skipped
// combinations, warnings, errors) and sets report.exported to the result: false when the set is
// not loaded, a reader for an entry cannot be built (later entries are skipped), the form
// could not write something, or anything threw (the directory fails; the run may go on).
bool exportResultSet(const ResultSet& set, OutputForm& form, RunMessages& messages,
                     DirectoryReport& report, EntryWalk walk = EntryWalk::EveryEntry);

// The same as CSV files in the set's output folder (its own directory unless
// set.outputDirectory names another; the ".p2m" files are read from the results directory
// regardless), telling progress how far it has got.
bool exportResultSet(const ResultSet& set, RunMessages& messages, DirectoryReport& report,
                     RunProgress& progress);
bool exportResultSet(const ResultSet& set, RunMessages& messages, DirectoryReport& report);

// The same with its lines and reasons on the standard streams. Its result alone cannot give the
// exit status (skipped combinations do not fail the export): kept until every caller passes a
// report.
bool exportResultSet(ResultSet& set);

}  // namespace rayfold
