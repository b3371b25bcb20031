#pragma once

#include <string>

class QString;

namespace tarvix::binary {
struct PathFileEntry;
}

namespace rayfold {

class DirectoryMessages;
struct ResultSet;
struct DirectoryReport;
class OutputForm;
class RunMessages;
class RunProgress;

// What became of one path file entry's pair.
enum class EntryOutcome { Exported, NotAllWritten, NoReader };

// The entry's pair through a reader of its own into form (canonicalDirectory: the set's, where
// the ".p2m" files are): NoReader, with the reason in messages, when its reader cannot be built.
EntryOutcome exportEntry(const ResultSet& set, const tarvix::binary::PathFileEntry& entry,
                         const QString& canonicalDirectory, OutputForm& form,
                         DirectoryMessages& messages, DirectoryReport& report);

// "  Processing pair: txSet001.txPt001.rxSet002": the heading of a pair walked once for all the
// entries that list it.
std::string pairHeading(const tarvix::binary::PathFileEntry& entry);

// Exports the path file entries of a loaded set into form, each entry under its own heading
// and its pair walked by a PairExport (a pair listed in several path files at its first entry,
// its lines told again at the later ones), its lines and reasons sent to messages. Fills report
// (pairs, points, files, skipped combinations, warnings, errors) and sets report.exported to
// the result: false when the set is not loaded, a reader for an entry cannot be built (later
// entries are skipped), the form could not write something, or anything threw (the directory
// fails; the run may go on).
bool exportResultSet(const ResultSet& set, OutputForm& form, RunMessages& messages,
                     DirectoryReport& report);

// The same as CSV files in the set's output folder (its own directory unless
// set.outputDirectory names another; the ".p2m" files are read from the results directory
// regardless), telling progress how far it has got.
bool exportResultSet(const ResultSet& set, RunMessages& messages, DirectoryReport& report,
                     RunProgress& progress);
bool exportResultSet(const ResultSet& set, RunMessages& messages, DirectoryReport& report);

// The same with its lines and reasons on the standard streams. Its result alone cannot give the
// exit status (skipped combinations do not fail the export): kept until every caller passes a
// report.
bool exportResultSet(const ResultSet& set);

}  // namespace rayfold
