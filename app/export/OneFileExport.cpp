/*
 * Serves the exports that put a whole result set into one file: where the file goes, what its root
 * attributes say, how a failure is worded and how a finished file is counted. commitHdf5File uses
 * the last two, telling a failed commit and counting a successful one.
 */
#include "app/export/OneFileExport.h"

#include <sys/stat.h>

#include <QFileInfo>

#include "app/base/DirectoryReport.h"
#include "app/base/RunMessages.h"
#include "app/base/Version.h"
#include "app/export/DirectoryMessages.h"
#include "app/export/ResultSet.h"

namespace rayfold {

std::string oneFileFolder(const ResultSet& set) {
    return outputFolderOf(set).toLocal8Bit().toStdString();
}

Hdf5FileDescription describeHdf5File(const ResultSet& set) {
    Hdf5FileDescription description;
    description.version = versionText(true).toStdString();
    description.indexFileName = QFileInfo(set.indexFilePath).fileName().toLocal8Bit().toStdString();
    description.originLatitude = set.index().origin.latitude;
    description.originLongitude = set.index().origin.longitude;
    return description;
}

bool tellUnwritable(const std::string& what, const std::string& path, const std::string& failure,
                    DirectoryMessages& messages) {
    // The error line goes before its reason, since DirectoryMessages counts a reason when it
    // explains an error line.
    messages.line(MessageKind::Error, "  Error: Unable to write " + what + ": " + path);
    messages.reason(path, failure);
    return false;
}

void countWrittenFile(const std::string& path, DirectoryReport& report) {
    struct stat written {};
    // Counted before stat, so a file whose size cannot be read still counts as written and adds no
    // bytes.
    report.filesWritten += 1;
    if (::stat(path.c_str(), &written) == 0) {
        report.bytesWritten += static_cast<uint64_t>(written.st_size);
    }
}

}  // namespace rayfold
