/*
 * The steps that take one results directory from its files to its exported form. Each step gets
 * the same ResultSet and DirectoryReport: one call chooses and creates the output folder, one
 * loads the set, and exportInForm() then needs both done. A step returns false on failure, and
 * unwritableLine() words the closing line for a failed export.
 */
#include "app/run/DirectorySteps.h"

#include <filesystem>
#include <system_error>

#include <QDir>
#include <QString>

#include "app/base/CurrentFailure.h"
#include "app/base/FileErrors.h"
#include "app/export/ChannelsExport.h"
#include "app/export/CsvExport.h"
#include "app/export/Hdf5Export.h"
#include "app/export/StatsExport.h"
#include "app/run/OutputFolders.h"
#include "app/run/WorkPlan.h"

namespace rayfold {

// Points the set at OUT/NAME, creating it when missing; without an output folder the files go
// beside their inputs.
bool prepareOutputFolder(const RunOptions& options, ResultSet& set, DirectoryReport& report,
                         RunMessages& messages) {
    // The set's own outputDirectory is left as it is here; only the report is told where the files
    // go.
    if (options.outputDirectory.empty()) {
        report.outputDirectory = report.directory;
        return true;
    }
    const std::string folder = outputFolderOf(options.outputDirectory, report.directory);
    report.outputDirectory = folder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Something other than a directory may already have this name, so the result is checked even
    // when creating it reported no error.
    if (!error && !std::filesystem::is_directory(folder, error)) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) {
        recordFileError(messages, report, folder, error.message());
        return false;
    }
    // canonicalPath() gives an empty string for a path that does not exist, so this has to come
    // after the folder is made. The report keeps the path as it was built, with links unresolved.
    set.outputDirectory = QDir(QString::fromLocal8Bit(folder)).canonicalPath();
    return true;
}

// Any failure of the load, running out of memory included, fails the directory alone.
bool loadOrReport(const RunOptions& options, ResultSet& set, RunMessages& messages,
                  DirectoryReport& report) {
    try {
        // The key is the directory as the report spells it; another spelling of the same folder
        // finds nothing, and set.held is then not touched.
        if (const auto held = options.heldDirectories.find(report.directory);
            held != options.heldDirectories.end()) {
            set.held = held->second;
        }
        // A plain false from the load passes through without a message from here; only exceptions
        // are recorded below.
        return loadResultSet(set, messages, report);
    } catch (...) {
        // currentFailure() is called inside the handler, while the exception is still the current
        // one.
        recordFileError(messages, report, report.directory, currentFailure());
    }
    return false;
}

bool exportInForm(const RunOptions& options, const ResultSet& set, RunMessages& messages,
                  DirectoryReport& report, RunProgress& progress) {
    // No default case, so that a compiler can warn when a new format is not handled. CSV leaves
    // the switch for the final return, and is the one form that is not given a number of workers.
    switch (options.format) {
        case OutputFormat::Hdf5:
            return exportResultSetHdf5(set, messages, report, progress, workersOf(options));
        case OutputFormat::Stats:
            return exportResultSetStats(set, messages, report, progress, workersOf(options));
        case OutputFormat::Channels:
            return exportResultSetChannels(set, options.channelGrid, messages, report, progress,
                                           workersOf(options));
        case OutputFormat::Csv:
            break;
    }
    return exportResultSet(set, messages, report, progress);
}

std::string unwritableLine(const RunOptions& options, const std::string& directory) {
    // CSV keeps this first value; the other formats replace it. Channels are written as HDF5 too,
    // so they share that wording.
    const char* what = "CSV files";
    switch (options.format) {
        case OutputFormat::Hdf5:
        case OutputFormat::Channels:
            what = "HDF5 file";
            break;
        case OutputFormat::Stats:
            what = "stats file";
            break;
        case OutputFormat::Csv:
            break;
    }
    return std::string("  Error: Unable to write ") + what + " for: " + directory;
}

}  // namespace rayfold
