#include "app/cli/RunLoop.h"

#include <cstdio>
#include <exception>
#include <optional>

#include <unistd.h>

#include "app/cli/Console.h"
#include "app/cli/Options.h"
#include "app/cli/Progress.h"
#include "app/cli/Summary.h"
#include "app/run/Run.h"

namespace rayfold {

namespace {

void writeStandardError(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// The summary is the script's view of the run: written whatever the outcome, and a summary
// that cannot be written fails the run.
int finishWithSummary(const CommandLine& line, const RunReport& report, Console& console) {
    int status = report.exitStatus();
    if (line.summaryPath.isEmpty()) {
        return status;
    }
    std::string why;
    if (!writeSummary(line.summaryPath, summaryDocument(line.run, report, status), why)) {
        console.reason(line.summaryPath.toLocal8Bit().toStdString(), why);
        status = 1;
    }
    return status;
}

int runExport(const CommandLine& line) {
    // Interactive users see each line as it comes; a pipe or a file gets blocks.
    if (::isatty(STDOUT_FILENO) == 0) {
        // glibc ignores the size unless it is given the buffer; it must outlive the last flush.
        static char buffer[1 << 16];
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    }
    Console console(line.quiet);
    std::optional<Progress> progress;
    if (progressShown(line.progress, ::isatty(STDERR_FILENO) != 0)) {
        progress.emplace([&console](std::string_view text) {
            console.flush();
            writeStandardError(text);
        });
        console.setDisplayEraser([&progress] { progress->erase(); }, ::isatty(STDOUT_FILENO) != 0);
    }
    console.printBanner();
    console.line(MessageKind::Detail, "");
    RunReport report;
    try {
        runInto(report, line.run, line.directories, console,
                progress ? static_cast<RunProgress&>(*progress) : unwatchedProgress());
    } catch (const std::exception& error) {
        // Out of memory, typically: the run stops here with a message, as it always has.
        report.stoppedEarly = true;
        if (!report.directories.empty()) {
            report.directories.back().errors.push_back(
                {report.directories.back().directory, error.what()});
        }
        console.line(MessageKind::Detail, "");
        console.line(MessageKind::Error, std::string("Error: ") + error.what());
    }
    if (progress) {
        console.setDisplayEraser({}, false);
        progress->finish();
    }
    console.flush();
    return finishWithSummary(line, report, console);
}

}  // namespace

int runProgram(const QStringList& arguments) {
    const CommandLine line = parseCommandLine(arguments);
    switch (line.action) {
        case CommandLine::Action::Usage:
            Console(false).printUsage();
            return 0;
        case CommandLine::Action::Help: {
            const std::string text = helpText();
            std::fwrite(text.data(), 1, text.size(), stdout);
            return 0;
        }
        case CommandLine::Action::Version:
            Console(false).printBanner();
            return 0;
        case CommandLine::Action::UsageError:
            writeStandardError("rayfold: " + line.error + "\nTry 'rayfold --help'.\n");
            return kUsageErrorStatus;
        case CommandLine::Action::Run:
            break;
    }
    return runExport(line);
}

}  // namespace rayfold
