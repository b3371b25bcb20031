/*
 * Builds the JSON summary of a run and saves it to disk. summaryDocument makes one object per
 * directory, adds totals summed over the same reports, and returns the whole without touching the
 * disk; writeSummary then stores a finished document, replacing the target only on commit.
 */
#include "app/cli/Summary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include "app/base/Version.h"

namespace rayfold {

namespace {

// The reports hold local 8-bit text while JSON strings are Unicode, so paths and reasons are
// converted here.
QString local(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// JSON numbers are doubles: exact for every count below 2^53.
double number(uint64_t value) {
    return static_cast<double>(value);
}

// errors is an array even when nothing failed, so a reader of the summary can loop over it without
// a check.
QJsonObject directoryObject(const DirectoryReport& directory) {
    QJsonArray errors;
    for (const FileError& error : directory.errors) {
        errors.append(QJsonObject{{"file", local(error.file)}, {"reason", local(error.reason)}});
    }
    return QJsonObject{
        {"path", local(directory.directory)},
        {"output", local(directory.outputDirectory)},
        {"loaded", directory.loaded},
        {"exported", directory.exported},
        {"pairs", number(directory.pairs)},
        {"receiverPoints", number(directory.receiverPoints)},
        {"filesWritten", number(directory.filesWritten)},
        {"combinationsSkipped", number(directory.combinationsSkipped)},
        {"warnings", number(directory.warnings)},
        {"bytesWritten", number(directory.bytesWritten)},
        {"seconds", directory.seconds},
        {"errors", errors},
    };
}

// Uses a DirectoryReport as the accumulator, so the counts are added by addCounts; the seconds are
// added separately. Here errors is a number, the sum of the directories' list lengths, whereas
// each directory's own errors is the list.
QJsonObject totalsObject(const RunReport& report) {
    DirectoryReport sum;
    uint64_t loaded = 0;
    uint64_t exported = 0;
    uint64_t errors = 0;
    for (const DirectoryReport& directory : report.directories) {
        loaded += directory.loaded ? 1 : 0;
        exported += directory.exported ? 1 : 0;
        sum.addCounts(directory);
        sum.seconds += directory.seconds;
        errors += directory.errors.size();
    }
    return QJsonObject{
        {"directories", number(report.directories.size())},
        {"loaded", number(loaded)},
        {"exported", number(exported)},
        {"pairs", number(sum.pairs)},
        {"receiverPoints", number(sum.receiverPoints)},
        {"filesWritten", number(sum.filesWritten)},
        {"combinationsSkipped", number(sum.combinationsSkipped)},
        {"warnings", number(sum.warnings)},
        {"bytesWritten", number(sum.bytesWritten)},
        {"seconds", sum.seconds},
        {"errors", number(errors)},
    };
}

}  // namespace

// exitStatus is the status settled before the summary is written. The caller changes it to 1 only
// when writing fails, and then this document does not reach the path.
QJsonObject summaryDocument(const RunOptions& options, const RunReport& report, int exitStatus) {
    QJsonArray directories;
    for (const DirectoryReport& directory : report.directories) {
        directories.append(directoryObject(directory));
    }
    // An empty output directory becomes JSON null, not an empty string. QJsonObject keeps its keys
    // sorted, so the order here is not the order in the file.
    return QJsonObject{
        {"schema", QLatin1String(kSummarySchema)},
        {"version", versionText(true)},
        {"output", options.outputDirectory.empty() ? QJsonValue() : local(options.outputDirectory)},
        {"stoppedEarly", report.stoppedEarly},
        {"shard", QJsonObject{{"index", static_cast<qint64>(report.shardIndex)},
                              {"count", static_cast<qint64>(report.shardCount)}}},
        {"directories", directories},
        {"totals", totalsObject(report)},
        {"exitStatus", exitStatus},
    };
}

bool writeSummary(const QString& path, const QJsonObject& document, std::string& why) {
    QSaveFile file(path);
    // Without the fallback a folder that refuses new files fails rather than being written in
    // place.
    file.setDirectWriteFallback(false);
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
    // The steps run in this order and stop at the first failure; a short write counts as one.
    // Without a successful commit, QSaveFile discards its temporary file when it is destroyed,
    // leaving an earlier summary at path as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        why = file.errorString().toLocal8Bit().toStdString();
        return false;
    }
    return true;
}

}  // namespace rayfold
