/*
 * Works out the OUT/NAME folder for a results directory and finds directories whose NAMEs collide.
 * The clash check and the path building both go through outputFolderName, so they agree on what
 * NAME is.
 */
#include "app/run/OutputFolders.h"

#include <map>

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace rayfold {

std::string outputFolderName(const std::string& directory) {
    const QString cleaned = QDir::cleanPath(QString::fromLocal8Bit(directory));
    QString name = QFileInfo(cleaned).fileName();
    // Cleaning leaves a leading ".." in place, so it is resolved against the current folder: in
    // /data/run, ".." gives "data". This works on the text of the path alone.
    if (name == QLatin1String(".") || name == QLatin1String("..")) {
        name = QFileInfo(QDir::cleanPath(QDir::current().absoluteFilePath(cleaned))).fileName();
    }
    return name.toLocal8Bit().toStdString();
}

std::optional<std::string> outputFolderClash(const std::vector<std::string>& directories) {
    std::map<std::string, const std::string*> seen;
    for (const std::string& directory : directories) {
        const std::string name = outputFolderName(directory);
        if (name.empty()) {
            return "results directory '" + directory + "' has no folder name to write into";
        }
        // For a repeated name emplace leaves the first directory in place, so the message can name
        // both.
        const auto [at, added] = seen.emplace(name, &directory);
        if (!added) {
            return "results directories '" + *at->second + "' and '" + directory +
                   "' would both write into '" + name + "'";
        }
    }
    return std::nullopt;
}

std::string outputFolderOf(const std::string& outputDirectory, const std::string& directory) {
    return QDir(QString::fromLocal8Bit(outputDirectory))
        .filePath(QString::fromLocal8Bit(outputFolderName(directory)))
        .toLocal8Bit()
        .toStdString();
}

}  // namespace rayfold
