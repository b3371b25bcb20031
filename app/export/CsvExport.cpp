/*
 * Exports a directory's result set by walking the path file entries of its index and sending each
 * distinct pair through an output form. The public overloads differ in who supplies the form,
 * messages, report and progress, and all of them end in exportCounted, which turns exceptions into
 * a failure of the directory. exportEntries visits the entries in index order and calls
 * exportEntry once per pair; lines, errors and counts gather in one DirectoryMessages and one
 * report.
 */
#include "app/export/CsvExport.h"

#include <map>
#include <string>
#include <vector>

#include <QFileInfo>
#include <QString>

#include "app/base/CurrentFailure.h"
#include "app/base/DirectoryReport.h"
#include "app/base/MessageLog.h"
#include "app/base/RunProgress.h"
#include "app/base/StandardStreamMessages.h"
#include "app/export/DirectoryMessages.h"
#include "app/export/PairExport.h"
#include "app/export/PairsSeen.h"
#include "app/export/ReaderMessages.h"
#include "app/export/ResultSet.h"
#include "app/output/CsvOutput.h"
#include "app/output/ProgressForm.h"
#include "app/output/ResultFileName.h"
#include <rayfold/binary/PathDataReader.h>

namespace rayfold {

namespace {

using tarvix::binary::PathDataReader;
using tarvix::binary::PathFileEntry;

std::string localPath(const QString& path) {
    return path.toLocal8Bit().toStdString();
}

}  // namespace

std::string pairHeading(const PathFileEntry& entry) {
    return "  Processing pair: " + pairFileStem(static_cast<uint16_t>(entry.txSetId),
                                                entry.singlePointIndex,
                                                static_cast<uint16_t>(entry.rxSetId))
                                       .toLocal8Bit()
                                       .toStdString();
}

// Two checks come before the walk, and each failure is recorded as a reason before NoReader is
// returned. A form that could not write everything gives NotAllWritten instead, which lets the
// caller go on to later entries.
EntryOutcome exportEntry(const ResultSet& set, const PathFileEntry& entry, const QString& directory,
                         OutputForm& form, DirectoryMessages& messages, DirectoryReport& report) {
    // A fault in the entry itself is blamed on the index file that lists it, and no reader is
    // built.
    if (const std::string fault = pathKindFault(entry); !fault.empty()) {
        messages.directoryFailure({localPath(set.indexFilePath), fault});
        return EntryOutcome::NoReader;
    }
    // Declared before the reader that is built with it, so it is destroyed after the reader.
    ReaderMessages diagnostics(messages);
    const std::unique_ptr<PathDataReader> built = readerFor(set.load, entry, diagnostics);
    PathDataReader& reader = *built;
    if (!reader.isValid()) {
        // The failure may lack a file or a reason; the index file and a general sentence stand in,
        // so the recorded error has neither blank.
        const tarvix::binary::ReadFailure& failure = reader.buildFailure();
        messages.directoryFailure(
            {failure.file.empty() ? localPath(set.indexFilePath) : failure.file,
             failure.reason.empty() ? "the pair's files cannot be read" : failure.reason});
        return EntryOutcome::NoReader;
    }
    const std::string entryFile = entryFileOf(directory, entry);
    PairExport walk(reader, describePair(entry, reader), directory, entryFile, messages, report);
    return walk.run(form) ? EntryOutcome::Exported : EntryOutcome::NotAllWritten;
}

namespace {

// Keeps a directory's messages in a log for as long as it lives.
class KeptIn {
  public:
    // Attaches the log here and detaches it in the destructor, also when an exception passes
    // through. The log lies in a map local to exportEntries, while exportCounted still reports
    // through the same messages after catching; left attached, they would point at a destroyed
    // log.
    KeptIn(DirectoryMessages& messages, MessageLog& log) : messages_(messages) {
        messages_.keepIn(&log);
    }
    ~KeptIn() { messages_.keepIn(nullptr); }
    // A copy's destructor would detach the log while the original still needs it.
    KeptIn(const KeptIn&) = delete;
    KeptIn& operator=(const KeptIn&) = delete;

  private:
    DirectoryMessages& messages_;
};

struct ExportedPair {
    EntryOutcome outcome = EntryOutcome::Exported;
    MessageLog lines;  // everything its export said after its heading
};

// A pair listed in several path files is exported at its first entry; the later ones tell its
// lines again, uncounted, without reading or writing anything.
bool exportEntries(const ResultSet& set, OutputForm& form, DirectoryMessages& messages,
                   DirectoryReport& report) {
    // Passed on as the place of the results' own files; where output goes is the form's business.
    const QString& directory = set.canonicalDirectory;
    std::map<PairKey, ExportedPair> exported;
    bool allWritten = true;
    for (const PathFileEntry& entry : set.index().pathFiles) {
        // first is true only when the key was not in the map yet. For entries of pairs A, B, A the
        // third finds A's outcome and lines from the first.
        const auto [found, first] = exported.try_emplace(pairKeyOf(entry));
        ExportedPair& pair = found->second;
        // The heading and the passed-over lines come before the log is attached, so a replay
        // repeats neither: each entry tells its own.
        messages.line(MessageKind::Heading, "  Processing binary paths file: " + entry.fileName);
        tellPassedOver(entry, localPath(set.indexFilePath), messages, report);
        if (first) {
            const KeptIn kept(messages, pair.lines);
            pair.outcome = exportEntry(set, entry, directory, form, messages, report);
        } else {
            // Sent through the uncounted messages, because the first export already counted these
            // warnings and errors in the report.
            pair.lines.replayTo(messages.uncounted());
        }
        // Ends the directory at once, whereas a pair not fully written only makes the final result
        // false.
        if (pair.outcome == EntryOutcome::NoReader) {
            return false;
        }
        allWritten = allWritten && pair.outcome == EntryOutcome::Exported;
    }
    return allWritten;
}

// messages: the directory's own, counting into report.
bool exportCounted(const ResultSet& set, OutputForm& form, DirectoryMessages& messages,
                   DirectoryReport& report) {
    // Cleared first, so an early return or an exception leaves it false: when exportEntries
    // throws, the assignment below does not happen.
    report.exported = false;
    if (!set.loaded) {
        return false;
    }
    const std::string directory = localPath(set.directory);
    try {
        report.exported = exportEntries(set, form, messages, report);
    } catch (...) {
        messages.directoryFailure({directory, currentFailure()});
    }
    return report.exported;
}

}  // namespace

bool exportResultSet(const ResultSet& set, OutputForm& form, RunMessages& messages,
                     DirectoryReport& report) {
    DirectoryMessages counted(messages, report);
    return exportCounted(set, form, counted, report);
}

bool exportResultSet(const ResultSet& set, RunMessages& messages, DirectoryReport& report,
                     RunProgress& progress) {
    std::vector<PairDescription> pairs;
    PairsSeen seen;
    // Lists each pair once, in the order of first entries, which is the order exportEntries walks
    // them. Entries for A, B, A give two pairs, and that is the total the progress counts towards.
    for (const PathFileEntry& entry : set.index().pathFiles) {
        if (seen.firstTime(entry)) {
            pairs.push_back(describeEntry(entry));
        }
    }
    // The CSV output and the walk share this object and the report, so the failures of both are
    // counted together.
    DirectoryMessages counted(messages, report);
    CsvOutput csv(outputFolderOf(set), pairs, counted, report);
    // Wraps csv and is declared after it, so csv outlives it.
    ProgressForm watched(csv, progress, pairs.size());
    return exportCounted(set, watched, counted, report);
}

bool exportResultSet(const ResultSet& set, RunMessages& messages, DirectoryReport& report) {
    RunProgress unwatched;
    return exportResultSet(set, messages, report, unwatched);
}

bool exportResultSet(const ResultSet& set) {
    StandardStreamMessages messages;
    DirectoryReport report;
    // The report lives only for this call; the caller gets just the result.
    report.directory = localPath(set.directory);
    report.loaded = set.loaded;
    return exportResultSet(set, messages, report);
}

}  // namespace rayfold
