#pragma once

#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "app/cli/Progress.h"
#include "app/run/RunOptions.h"

namespace rayfold {

// What the command line asks for.
struct CommandLine {
    enum class Action {
        Usage,       // no argument at all: the usage text of earlier releases
        Help,        // -h, --help
        Version,     // --version
        UsageError,  // error says why; nothing is to be read or written
        Run,
    };

    Action action = Action::Usage;
    std::string error;
    RunOptions run;
    std::vector<std::string> directories;  // local 8-bit, as typed
    bool quiet = false;
    ProgressMode progress = ProgressMode::Auto;
    QString summaryPath;  // empty: no summary
};

// Parses an argument list whose first element is the program itself.
CommandLine parseCommandLine(const QStringList& arguments);

// The text of --help: usage line, what rayfold does, every option, the exit statuses.
std::string helpText();

// Exit status of a usage error.
inline constexpr int kUsageErrorStatus = 2;

}  // namespace rayfold
