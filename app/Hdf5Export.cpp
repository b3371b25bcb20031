/*
 * Exports a loaded result set into a single HDF5 file. The shared walk of exportResultSet feeds an
 * Hdf5Output through a ProgressForm, which is given the number of distinct pairs. The steps must
 * run as open, walk, commit, and the file is counted in the report only after the commit succeeds.
 */
#include "app/Hdf5Export.h"

#include <sys/stat.h>
#include <string>

#include <QDir>
#include <QFileInfo>

#include "app/CsvExport.h"
#include "app/cli/Version.h"
#include "app/export/DirectoryMessages.h"
#include "app/export/PairsSeen.h"
#include "app/output/Hdf5Output.h"
#include "app/run/DirectoryReport.h"
#include "app/run/ProgressForm.h"
#include "app/run/ResultSet.h"
#include "app/run/RunMessages.h"

namespace rayfold {

namespace {

Hdf5FileDescription describeFile(const ResultSet& set) {
    Hdf5FileDescription description;
    description.version = versionText(true).toStdString();
    description.indexFileName = QFileInfo(set.indexFilePath).fileName().toLocal8Bit().toStdString();
    description.originLatitude = set.index.origin.latitude;
    description.originLongitude = set.index.origin.longitude;
    return description;
}

// Counts a pair split over several path files once, to agree with the EachPairOnce walk: three
// entries of which two name the same pair give 2.
size_t pairCountOf(const ResultSet& set) {
    PairsSeen seen;
    size_t count = 0;
    for (const tarvix::binary::PathFileEntry& entry : set.index.pathFiles) {
        count += seen.firstTime(entry) ? 1 : 0;
    }
    return count;
}

// The result is always false, so a caller can report the failure and return in one statement.
bool writeFailed(const Hdf5Output& output, DirectoryMessages& messages) {
    messages.line(MessageKind::Error, "  Error: Unable to write HDF5 file: " + output.filePath());
    messages.reason(output.filePath(), output.failure());
    return false;
}

// Needs the committed file, whose size it reads. If stat fails the file still counts and only its
// bytes are left out.
void countWritten(const Hdf5Output& output, DirectoryReport& report) {
    struct stat written {};
    report.filesWritten += 1;
    if (::stat(output.filePath().c_str(), &written) == 0) {
        report.bytesWritten += static_cast<uint64_t>(written.st_size);
    }
}

}  // namespace

bool exportResultSetHdf5(const ResultSet& set, RunMessages& messages, DirectoryReport& report,
                         RunProgress& progress) {
    // Set first so that the early returns below leave the directory marked as not exported.
    report.exported = false;
    if (!set.loaded) {
        return false;
    }
    const QString folder =
        set.outputDirectory.isEmpty() ? QDir(set.directory).canonicalPath() : set.outputDirectory;
    Hdf5Output output(folder.toLocal8Bit().toStdString(), describeFile(set));
    DirectoryMessages counted(messages, report);
    counted.line(MessageKind::Detail, "  Writing HDF5 file: " + output.filePath());
    if (!output.open()) {
        return writeFailed(output, counted);
    }
    ProgressForm watched(output, progress, pairCountOf(set));
    // The walk's own failures have their lines already; a form that failed has not.
    const bool walked = exportResultSet(set, watched, messages, report, EntryWalk::EachPairOnce);
    // When the form itself failed, control goes on to commit(), whose false result then brings the
    // error line.
    if (!walked && output.failure().empty()) {
        report.exported = false;
        return false;
    }
    if (!output.commit()) {
        // The walk may already have set this to true, so a failed commit has to take it back.
        report.exported = false;
        return writeFailed(output, counted);
    }
    countWritten(output, report);
    report.exported = true;
    return true;
}

}  // namespace rayfold
