#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/BinaryOutputFileWrapper.h>
#include <rayfold/binary/PathResults.h>

namespace tarvix::binary {

namespace {

bool isSkippedLine(const QString& line) {
    return line.isEmpty() || line.startsWith('#') || line.startsWith(QStringLiteral("//")) ||
           line.startsWith('!');
}

}  // namespace

void BinaryOutputFileWrapper::joinTail(QStringList& parts, int n) {
    if (n < 1 || parts.size() <= n) {
        return;
    }
    const QString tail = parts.mid(n - 1).join(' ');
    parts.erase(parts.begin() + (n - 1), parts.end());
    parts.append(tail);
}

bool BinaryOutputFileWrapper::buildCacheFromTextIndex() {
    pathKind_ = PathKind::PointToSet;
    const QString directory = QFileInfo(indexPath_).absolutePath() + QDir::separator();
    QFile file(indexPath_);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream text(&file);
        while (!text.atEnd()) {
            const QString line = text.readLine();
            if (isSkippedLine(line)) {
                continue;
            }
            QStringList parts = line.split(' ');
            if (parts.size() < 2) {
                return false;
            }
            if (parts[0] == QStringLiteral("inputpower")) {
                joinTail(parts, 2);
                inputPowerFiles_[0] = directory + parts[1];
                continue;
            }
            joinTail(parts, 3);
            bool firstOk = false;
            bool lastOk = false;
            const uint32_t first = parts[0].toUInt(&firstOk, 10);
            const uint32_t last = parts[1].toUInt(&lastOk, 10);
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
            addPathsEntry(PathsCacheEntry{first, last, std::move(stream), header.txElementCount,
                                          header.rxElementCount, header.instanceCount});
        }
    }
    return checkPathsCache() == CacheCheck::Continuous;
}

BinaryOutputFileWrapper::CacheCheck BinaryOutputFileWrapper::checkPathsCache(
    const std::function<void(uint32_t, uint32_t)>& onJunction) {
    if (pathsCache_.empty()) {
        return CacheCheck::Empty;
    }
    std::stable_sort(pathsCache_.begin(), pathsCache_.end(),
                     [](const PathsCacheEntry& a, const PathsCacheEntry& b) {
                         return a.firstPoint < b.firstPoint;
                     });
    if (pathsCache_.front().firstPoint != 0) {
        return CacheCheck::NotFromZero;
    }
    for (size_t k = 1; k < pathsCache_.size(); ++k) {
        const uint32_t previousLast = pathsCache_[k - 1].lastPoint;
        const uint32_t beforeFirst = pathsCache_[k].firstPoint - 1u;
        if (onJunction) {
            onJunction(previousLast, beforeFirst);
        }
        if (previousLast != beforeFirst) {
            return CacheCheck::Gap;
        }
    }
    return CacheCheck::Continuous;
}

}  // namespace tarvix::binary
