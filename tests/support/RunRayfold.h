#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace rayfold::test {

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;  // -1: did not exit normally
};

// Runs the built rayfold with the arguments, from workingDirectory when one is given.
// inChild runs in the child before rayfold starts (a resource limit, another user).
inline Outcome runRayfold(const std::vector<std::string>& arguments,
                          const std::string& workingDirectory = {},
                          const std::function<void()>& inChild = {}) {
    QStringList list;
    for (const auto& argument : arguments) {
        list << QString::fromStdString(argument);
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    if (!workingDirectory.empty()) {
        process.setWorkingDirectory(QString::fromStdString(workingDirectory));
    }
    if (inChild) {
        process.setChildProcessModifier(inChild);
    }
    process.start(QStringLiteral(RAYFOLD_EXECUTABLE), list);
    process.waitForFinished(120000);
    Outcome run;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

// The banner line of the version and revision the build sets.
inline std::string bannerLine() {
    return "rayfold - version: " RAYFOLD_VERSION_TEXT " (64-bit), r" +
           std::to_string(RAYFOLD_REVISION);
}

// The banner, the empty line and the "Adding directory" lines of a run over directories.
inline std::string runHead(const std::vector<std::string>& directories) {
    std::string text = bannerLine() + "\n\n";
    for (const auto& directory : directories) {
        text += "Adding directory for processing: " + directory + "\n";
    }
    return text;
}

// The lines of a directory whose index loaded.
inline std::string loadedLines(const std::string& directory, const std::string& indexPath) {
    return "\nLoading result set for: " + directory + "\n  Loaded binary index file: " + indexPath +
           "\n";
}

}  // namespace rayfold::test
