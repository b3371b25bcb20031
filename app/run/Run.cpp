#include "app/run/Run.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

#include <QDir>
#include <QString>

#include "app/CsvExport.h"
#include "app/Hdf5Export.h"
#include "app/run/FileErrors.h"
#include "app/run/OutputFolders.h"
#include "app/run/ResultSet.h"

namespace rayfold {

namespace {

class SilentMessages : public RunMessages {
  public:
    void line(MessageKind, std::string_view) override {}
    void reason(std::string_view, std::string_view) override {}
};

// Points the set at OUT/NAME, creating it when missing; without an output folder the files go
// beside their inputs.
bool prepareOutputFolder(const RunOptions& options, ResultSet& set, DirectoryReport& report,
                         RunMessages& messages) {
    if (options.outputDirectory.empty()) {
        report.outputDirectory = report.directory;
        return true;
    }
    const std::string folder = outputFolderOf(options.outputDirectory, report.directory);
    report.outputDirectory = folder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && !std::filesystem::is_directory(folder, error)) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) {
        recordFileError(messages, report, folder, error.message());
        return false;
    }
    set.outputDirectory = QDir(QString::fromLocal8Bit(folder)).canonicalPath();
    return true;
}

// Any failure of the load, running out of memory included, fails the directory alone.
bool loadOrReport(ResultSet& set, RunMessages& messages, DirectoryReport& report) {
    try {
        return loadResultSet(set, messages, report);
    } catch (const std::bad_alloc&) {
        recordFileError(messages, report, report.directory, "out of memory");
    } catch (const std::exception& error) {
        recordFileError(messages, report, report.directory, error.what());
    }
    return false;
}

void exportDirectory(DirectoryReport& report, const RunOptions& options, RunMessages& messages,
                     RunProgress& progress) {
    const auto start = std::chrono::steady_clock::now();
    messages.line(MessageKind::Detail, "");
    ResultSet set;
    set.directory = QString::fromLocal8Bit(report.directory);
    set.loaded = report.loaded = loadOrReport(set, messages, report);
    if (!set.loaded) {
        messages.line(MessageKind::Error, "  Error: Unable to load data from: " + report.directory);
    } else {
        const bool hdf5 = options.format == OutputFormat::Hdf5;
        report.exported = prepareOutputFolder(options, set, report, messages) &&
                          (hdf5 ? exportResultSetHdf5(set, messages, report, progress)
                                : exportResultSet(set, messages, report, progress));
        if (!report.exported) {
            messages.line(MessageKind::Error, std::string("  Error: Unable to write ") +
                                                  (hdf5 ? "HDF5 file" : "CSV files") +
                                                  " for: " + report.directory);
        }
    }
    report.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

RunMessages& silentMessages() {
    static SilentMessages messages;
    return messages;
}

RunProgress& unwatchedProgress() {
    static RunProgress progress;
    return progress;
}

void runInto(RunReport& report, const RunOptions& options,
             const std::vector<std::string>& directories, RunMessages& messages,
             RunProgress& progress) {
    for (const std::string& directory : directories) {
        messages.line(MessageKind::Detail, "Adding directory for processing: " + directory);
    }
    for (size_t k = 0; k < directories.size(); ++k) {
        progress.directoryStarted(k, directories.size());
        DirectoryReport& directory = report.directories.emplace_back();
        directory.directory = directories[k];
        exportDirectory(directory, options, messages, progress);
        progress.directoryDone();
    }
    messages.line(MessageKind::Detail, "");
}

RunReport run(const RunOptions& options, const std::vector<std::string>& directories,
              RunMessages& messages, RunProgress& progress) {
    RunReport report;
    runInto(report, options, directories, messages, progress);
    return report;
}

}  // namespace rayfold
