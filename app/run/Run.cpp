/*
 * Runs the export over a list of directories and fills one report entry for each. With more than
 * one worker or shard the whole list goes to the parallel run; otherwise directories are loaded,
 * prepared and exported one after another here. A directory that fails leaves its outcome in its
 * own entry, and the loop goes on to the next.
 */
#include "app/run/Run.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

#include <QDir>
#include <QString>

#include "app/export/ResultSet.h"
#include "app/run/DirectorySteps.h"
#include "app/run/ParallelRun.h"
#include "app/run/WorkPlan.h"

namespace rayfold {

namespace {

class SilentMessages : public RunMessages {
  public:
    void line(MessageKind, std::string_view) override {}
    void reason(std::string_view, std::string_view) override {}
};

// Expects report.directory to be filled in already, since the set's directory is taken from it.
void exportDirectory(DirectoryReport& report, const RunOptions& options, RunMessages& messages,
                     RunProgress& progress) {
    const auto start = std::chrono::steady_clock::now();
    messages.line(MessageKind::Detail, "");
    ResultSet set;
    set.directory = QString::fromLocal8Bit(report.directory);
    set.loaded = report.loaded = loadOrReport(options, set, messages, report);
    if (!set.loaded) {
        messages.line(MessageKind::Error, "  Error: Unable to load data from: " + report.directory);
    } else {
        // The && keeps the export from starting when the output folder could not be prepared;
        // either failure leaves exported false and leads to the same closing error line.
        report.exported = prepareOutputFolder(options, set, report, messages) &&
                          exportInForm(options, set, messages, report, progress);
        if (!report.exported) {
            messages.line(MessageKind::Error, unwritableLine(options, report.directory));
        }
    }
    report.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

RunMessages& silentMessages() {
    // A function-local static outlives the call, so the reference stays valid as a default
    // argument of run.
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
    // One worker with shardCount 3 still goes parallel, because the sequential loop below knows
    // nothing of shards and would export everything.
    if (workersOf(options) > 1 || options.shardCount > 1) {
        runInParallel(report, options, directories, messages, progress);
        return;
    }
    for (const std::string& directory : directories) {
        messages.line(MessageKind::Detail, "Adding directory for processing: " + directory);
    }
    for (size_t k = 0; k < directories.size(); ++k) {
        progress.directoryStarted(k, directories.size());
        // The entry joins the report before its export starts, so an exception midway still leaves
        // it there. The reference is used only until the next emplace_back, which may move the
        // entries.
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
