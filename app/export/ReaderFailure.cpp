/*
 * Reduces a reader's collected diagnostics to one file name and one reason: lastError picks the
 * line to report, and readerFailure strips its function or class prefix and splits off a path at
 * its end.
 */
#include "app/export/ReaderFailure.h"

#include <QRegularExpression>
#include <QStringList>

namespace rayfold {

namespace {

// The last line that reports an error; else the last line.
QString lastError(const QString& diagnostics) {
    const QStringList lines = diagnostics.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->startsWith(QLatin1String("Error:")) || line->contains(QLatin1String("Invalid"))) {
            return *line;
        }
    }
    return lines.isEmpty() ? QString() : lines.back();
}

}  // namespace

FileError readerFailure(const QString& diagnostics, const std::string& fallbackFile) {
    // "Error: function() what happened [PATH]" and "Class:: what happened".
    static const QRegularExpression prefix(QStringLiteral("^(Error: )?(\\w+\\(\\) |\\w+:: )?"));
    static const QRegularExpression trailingPath(QStringLiteral("\\s(/\\S*)$"));
    static const QRegularExpression dangling(QStringLiteral("(:|\\s+in)$"));
    QString text = lastError(diagnostics).remove(prefix).trimmed();
    FileError failure{fallbackFile, {}};
    const QRegularExpressionMatch path = trailingPath.match(text);
    // By now "Error: open() no such file: /d/a.p2m" has lost its prefix; the match takes /d/a.p2m
    // as the file, and removing the colon left behind gives "no such file".
    if (path.hasMatch()) {
        failure.file = path.captured(1).toLocal8Bit().toStdString();
        text.truncate(path.capturedStart());
        text.remove(dangling);
    }
    // Empty when there were no diagnostics or nothing followed the prefix.
    failure.reason = text.isEmpty() ? std::string("the pair's files cannot be read")
                                    : text.toLocal8Bit().toStdString();
    return failure;
}

}  // namespace rayfold
