/*
 * Turns a text index into cache entries for the wrapper. A line either names the input power file
 * or gives a receiver range and a path results file; that file is opened and its header read for
 * the counts, and its open stream then moves into the new entry. Names are resolved against the
 * index's own directory. A bad line or file ends the build at once, with the entries added before
 * it left in place, and otherwise checkPathsCache() decides the result.
 */
#include <memory>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/BinaryOutputFileWrapper.h>
#include <rayfold/binary/PathResults.h>
#include <rayfold/binary/TextLines.h>

namespace tarvix::binary {

bool BinaryOutputFileWrapper::buildCacheFromTextIndex() {
    pathKind_ = PathKind::PointToSet;
    const QString directory = QFileInfo(indexPath_).absolutePath() + QDir::separator();
    QFile file(indexPath_);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream text(&file);
        while (!text.atEnd()) {
            const QString line = text.readLine();
            if (isSkippedTextLine(line)) {
                continue;
            }
            QStringList parts = line.split(' ');
            if (parts.size() < 2) {
                return false;
            }
            if (parts[0] == QStringLiteral("inputpower")) {
                // The split at every space also cuts a file name that contains spaces, so the tail
                // is joined before parts[1] is used as the name.
                joinTail(parts, 2);
                inputPowerFiles_[0] = directory + parts[1];
                continue;
            }
            joinTail(parts, 3);
            bool firstOk = false;
            bool lastOk = false;
            const uint32_t first = parts[0].toUInt(&firstOk, 10);
            const uint32_t last = parts[1].toUInt(&lastOk, 10);
            // "1 5 a.bin" gives the range 1 to 5, and equal ends give a single point. A doubled
            // space leaves an empty part, which fails toUInt and rejects the line.
            if (!firstOk || !lastOk || first > last || parts.size() < 3 || parts[2].isEmpty()) {
                return false;
            }
            const QString path = directory + parts[2];
            if (!QFileInfo::exists(path)) {
                return false;
            }
            auto stream = std::make_unique<BinaryStream>();
            if (!openForReading(*stream, path)) {
                return false;
            }
            // Only for the counts: the queries read the header again, and announce a legacy
            // file then.
            stream->setDiagnostics(&discardedDiagnostics());
            const PathResultsHeader header = readPathResultsHeader(*stream);
            stream->setDiagnostics(sink_);
            // The sink must be restored before this move, since the entry keeps the stream and
            // later reads report through it.
            addPathsEntry(PathsCacheEntry{first, last, std::move(stream), header.txElementCount,
                                          header.rxElementCount, header.instanceCount});
        }
    }
    return checkPathsCache() == CacheCheck::Continuous;
}

}  // namespace tarvix::binary
