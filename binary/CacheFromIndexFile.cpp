#include <iterator>
#include <map>

#include <QDir>
#include <QFileInfo>

#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/BinaryOutputFileWrapper.h>
#include <rayfold/binary/PathResults.h>
#include <rayfold/binary/TimeSeriesPathsHeader.h>
#include <rayfold/gctp/Ellipsoid.h>
#include <rayfold/gctp/TransformAzimuthalEquidistant.h>

namespace tarvix::binary {

namespace {

constexpr int32_t kBinaryIndexMode = 5;

// Set ids, kinds and point numbers appear as unsigned 32-bit numbers.
QString unsignedText(uint32_t value) {
    return QString::number(value);
}
QString unsignedText(int32_t value) {
    return QString::number(static_cast<uint32_t>(value));
}
QString timeText(float seconds) {
    return QString::number(static_cast<double>(seconds), 'g', 6);
}
QString listedName(const std::string& name) {
    return QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size()));
}
QString kindText(int32_t code) {
    return QString::fromStdString(kindName(code));
}

// Opens path for reading; false when it is not open.
bool openForReading(BinaryStream& stream, const QString& path) {
    stream.open(path.toLocal8Bit().toStdString(), BinaryStream::Read, false);
    return stream.isOpen();
}

// Opens a location, instance or antenna file, reporting when it cannot be opened.
bool openListedFile(BinaryStream& stream, const QString& path, QString* messages) {
    if (openForReading(stream, path)) {
        return true;
    }
    BinaryOutputFileWrapper::reportMessage(
        messages, QString("Error: buildCacheFromIndexFile() could not open %1").arg(path));
    return false;
}

// The location type an entry has for the pair, or 0 when the entry is not the pair's.
char locationTypeFor(const LocationFileEntry& entry, int32_t pathKind, int32_t txSetId,
                     int32_t rxSetId) {
    switch (pathKind) {
        case PointToSetPathResults:
            return entry.rxSetId == rxSetId ? entry.typeChar : 0;
        case TimeSeriesPathResults:
            return entry.rxSetId == rxSetId ? 't' : 0;
        case MonostaticPathResults:
        case ManyToPointPathResults:
            return entry.txSetId == txSetId ? 's' : 0;
        default:
            return 0;
    }
}

// A header is usable when it is whole and holds an offset for every point of its range. The
// count wraps in 32 bits as the file's own arithmetic does: the range 0 to 4294967295 holds no
// offsets and describes a file without receiver points.
bool headerRangeIsGood(const PathResultsHeader& header) {
    if (header.truncated || header.firstPoint > header.lastPoint) {
        return false;
    }
    return header.pointOffsets.size() >= header.pointCount();
}

// Whether first..last shares a point with one of the ranges (lastPoint by firstPoint). Ranges
// that overlap can never run from 0 without gaps.
bool overlapsAny(const std::map<uint32_t, uint32_t>& ranges, uint32_t first, uint32_t last) {
    const auto after = ranges.lower_bound(first);
    if (after != ranges.end() && after->first <= last) {
        return true;
    }
    return after != ranges.begin() && std::prev(after)->second >= first;
}

}  // namespace

bool BinaryOutputFileWrapper::buildCacheFromIndexFile(QString* messages) {
    if (!readIndex(messages)) {
        return false;
    }
    if (buildMode_ != kBinaryIndexMode) {
        return false;
    }
    projection_ = std::make_unique<GCTP::TransformAzimuthalEquidistant>(
        index_.origin.longitude, index_.origin.latitude, 0.0, 0.0);
    projection_->SetEllipsoid(GCTP::EllipsoidWGS84());

    if (!findPathKind(messages)) {
        return false;
    }
    const QString directory = QFileInfo(indexPath_).absoluteDir().canonicalPath();
    return readLocations(directory, messages) && readInstances(directory, messages) &&
           readAntennas(directory, messages) && openPathFiles(directory, messages) &&
           checkPathsCacheReporting(messages);
}

bool BinaryOutputFileWrapper::readIndex(QString* messages) {
    const QString path = QFileInfo(indexPath_).absoluteFilePath();
    BinaryStream stream;
    if (!openForReading(stream, path)) {
        reportMessage(messages,
                      "Error: buildCacheFromIndexFile() could not open main index file: " + path);
        return false;
    }
    readBinaryIndex(stream, index_);
    return true;
}

bool BinaryOutputFileWrapper::findPathKind(QString* messages) {
    pathKind_ = 0;
    reportMessage(messages, QString("Index file, search for Tx set id: %1, Rx set id: %2")
                                .arg(unsignedText(txSetId_), unsignedText(rxSetId_)));
    for (const PathFileEntry& entry : index_.pathFiles) {
        if (entry.txSetId != txSetId_ || entry.rxSetId != rxSetId_) {
            continue;
        }
        const int32_t kind = entry.kind;
        if (kind != PointToSetPathResults && kind != TimeSeriesPathResults &&
            kind != MonostaticPathResults && kind != ManyToPointPathResults) {
            continue;
        }
        if (pathKind_ == 0) {
            pathKind_ = kind;
        } else if (pathKind_ != kind) {
            reportMessage(
                messages,
                QString("Error: buildCacheFromIndexFile() Tx set ID: %1, Rx set ID: %2, "
                        "found as two formats: %3 (%4) and %5 (%6)")
                    .arg(unsignedText(txSetId_), unsignedText(rxSetId_), unsignedText(kind),
                         kindText(kind), unsignedText(pathKind_), kindText(pathKind_)));
            return false;
        }
    }
    if (pathKind_ == 0) {
        reportMessage(
            messages,
            QString("Error: buildCacheFromIndexFile() could not find paths data for Tx ID: %1, "
                    "Rx ID: %2")
                .arg(unsignedText(txSetId_), unsignedText(rxSetId_)));
        return false;
    }
    reportMessage(messages,
                  QString("Build binary cache: Path data is %1").arg(kindText(pathKind_)));
    return true;
}

int BinaryOutputFileWrapper::singlePointSidePosition() const {
    int position = -1;
    const auto& files = index_.locationFiles;
    for (size_t k = 0; k < files.size(); ++k) {
        const bool matches = (pathKind_ == PointToSetPathResults && files[k].txSetId == txSetId_ &&
                              files[k].locationSetId == txSetId_) ||
                             (pathKind_ == ManyToPointPathResults && files[k].rxSetId == rxSetId_ &&
                              files[k].locationSetId == rxSetId_);
        if (matches) {
            position = static_cast<int>(k);
        }
    }
    return position;
}

bool BinaryOutputFileWrapper::readLocations(const QString& directory, QString* messages) {
    const int singleSide = singlePointSidePosition();
    for (const LocationFileEntry& entry : index_.locationFiles) {
        const char type = locationTypeFor(entry, pathKind_, txSetId_, rxSetId_);
        if (type != 's' && type != 't') {
            continue;
        }
        locationKind_ = type;
        const QString path = directory + "/" + listedName(entry.fileName);
        BinaryStream stream;
        if (!openListedFile(stream, path, messages)) {
            return false;
        }
        if (type == 's') {
            StationaryLocations set(0);
            stream >> set;
            stream.close();
            const uint32_t start = set.startPoint;
            const uint32_t stop = set.stopPoint;
            stationaryLocations_.push_back(StationaryLocationSet{start, stop, std::move(set)});
            reportMessage(messages,
                          QString("Build binary cache: Found stationary loc: %1, Start Pt:%2, "
                                  "Stop Pt:%3, Single pt File Num:%4")
                              .arg(listedName(entry.fileName), unsignedText(start),
                                   unsignedText(stop), QString::number(singleSide)));
            if (singleSide >= 0) {
                const QString sidePath =
                    directory + "/" +
                    listedName(index_.locationFiles[static_cast<size_t>(singleSide)].fileName);
                if (!readSinglePointSide(sidePath, messages)) {
                    return false;
                }
            }
        } else {
            TimeSeriesLocations set(0);
            stream >> set;
            stream.close();
            const float start = set.startTime;
            const float stop = set.stopTime;
            timeSeriesLocations_.push_back(TimeSeriesLocationSet{start, stop, std::move(set)});
            reportMessage(messages,
                          QString("Build binary cache: Found time series loc: %1, Start Time: "
                                  "%2, Stop Time: %3")
                              .arg(listedName(entry.fileName), timeText(start), timeText(stop)));
        }
    }
    if (locationKind_ == ' ') {
        reportMessage(messages, "Warning: buildCacheFromIndexFile() no matching location files");
        return false;
    }
    return true;
}

bool BinaryOutputFileWrapper::readSinglePointSide(const QString& path, QString* messages) {
    BinaryStream stream;
    if (!openForReading(stream, path)) {
        reportMessage(messages,
                      QString("Error: buildCacheFromIndexFile() could not open single-point "
                              "side: %1")
                          .arg(path));
        return false;
    }
    StationaryLocations side(0);
    stream >> side;
    stream.close();
    const auto count = side.locations.size();
    singleSidePointCount_ = static_cast<int32_t>(count);
    const StationaryLocation* selected = nullptr;
    if (count == 1) {
        selected = &side.locations[0];
    } else if (pathKind_ == PointToSetPathResults && txPoint_ != -1 &&
               static_cast<size_t>(txPoint_) < count) {
        selected = &side.locations[static_cast<size_t>(txPoint_)];
    } else if (pathKind_ == ManyToPointPathResults && rxPoint_ != -1 &&
               static_cast<size_t>(rxPoint_) < count) {
        selected = &side.locations[static_cast<size_t>(rxPoint_)];
    }
    if (selected == nullptr) {
        reportMessage(messages,
                      QString("Error: buildCacheFromIndexFile() single-point side: %1 has more "
                              "than 1 point and no specific point requested")
                          .arg(path));
        return false;
    }
    singlePoint_ = *selected;
    return true;
}

bool BinaryOutputFileWrapper::readInstances(const QString& directory, QString* messages) {
    for (const std::string& name : index_.instanceFiles) {
        const QString path = directory + "/" + listedName(name);
        BinaryStream stream;
        if (!openListedFile(stream, path, messages)) {
            return false;
        }
        Instances set;
        stream >> set;
        stream.close();
        for (InstanceRecord& record : set.instances) {
            instances_.push_back(std::move(record));
        }
        reportMessage(messages,
                      QString("Build binary cache: Found instance file: %1").arg(listedName(name)));
    }
    if (instances_.empty()) {
        reportMessage(messages, "Error: buildCacheFromIndexFile() no instance data found ");
        return false;
    }
    return true;
}

bool BinaryOutputFileWrapper::readAntennas(const QString& directory, QString* messages) {
    for (const AntennaFileEntry& entry : index_.antennaFiles) {
        const QString path = directory + "/" + listedName(entry.fileName);
        BinaryStream stream;
        if (!openListedFile(stream, path, messages)) {
            return false;
        }
        AntennaData antenna(stream);
        stream >> antenna;
        if (antenna.role == 't' && antenna.setId == static_cast<uint32_t>(txSetId_)) {
            txAntenna_ = std::move(antenna);
        } else if (antenna.role == 'r' && antenna.setId == static_cast<uint32_t>(rxSetId_)) {
            rxAntenna_ = std::move(antenna);
        }
    }
    if (txAntenna_.role == ' ') {
        reportMessage(
            messages,
            QString("Error: buildCacheFromIndexFile() no tx antenna data for tx set ID %1")
                .arg(unsignedText(txSetId_)));
        return false;
    }
    if (rxAntenna_.role == ' ') {
        reportMessage(
            messages,
            QString("Error: buildCacheFromIndexFile() no rx antenna data for rx set ID %1")
                .arg(unsignedText(rxSetId_)));
        return false;
    }
    return true;
}

bool BinaryOutputFileWrapper::openPathFiles(const QString& directory, QString* messages) {
    // lastPoint by firstPoint of the ranges cached so far.
    std::map<uint32_t, uint32_t> ranges;
    for (const PathFileEntry& entry : index_.pathFiles) {
        if (entry.txSetId != txSetId_ || entry.rxSetId != rxSetId_) {
            continue;
        }
        if (pathKind_ == PointToSetPathResults && txPoint_ != -1 &&
            entry.singlePointIndex != txPoint_) {
            continue;
        }
        if (pathKind_ == ManyToPointPathResults && rxPoint_ != -1 &&
            entry.singlePointIndex != rxPoint_) {
            continue;
        }
        const QString path = directory + "/" + listedName(entry.fileName);
        auto stream = std::make_unique<BinaryStream>();
        if (!openForReading(*stream, path)) {
            reportMessage(
                messages,
                QString("Error: buildCacheFromIndexFile() could not open paths %1").arg(path));
            return false;
        }
        if (entry.typeChar == 's') {
            const PathResultsHeader header = readPathResultsHeader(*stream);
            if (!headerRangeIsGood(header)) {
                reportMessage(messages,
                              QString("Error: buildCacheFromIndexFile() header or point range "
                                      "bad in %1")
                                  .arg(path));
                return false;
            }
            if (overlapsAny(ranges, header.firstPoint, header.lastPoint)) {
                // The cache check must fail, so the file need not stay open: an index listing
                // one file many times would otherwise hold a read buffer for every listing.
                stream.reset();
            } else {
                ranges.emplace(header.firstPoint, header.lastPoint);
            }
            pathsCache_.push_back(
                PathsCacheEntry{header.firstPoint, header.lastPoint, std::move(stream), path});
            reportMessage(
                messages,
                QString("Build binary cache: Cache path data from: %1. TxID: %2, RxID: "
                        "%3, start/stop pts: %4, %5")
                    .arg(listedName(entry.fileName), unsignedText(txSetId_), unsignedText(rxSetId_),
                         unsignedText(header.firstPoint), unsignedText(header.lastPoint)));
        } else if (entry.typeChar == 't' || entry.typeChar == 'm') {
            // Read so that a damaged file shows; nothing of it is kept.
            readTimeSeriesPathsHeader(*stream);
        }
    }
    return true;
}

bool BinaryOutputFileWrapper::checkPathsCacheReporting(QString* messages) {
    const auto reportJunction = [messages](uint32_t from, uint32_t to) {
        reportMessage(messages,
                      QString("Info: buildCacheFromIndexFile() cache: jumps from %1 to %2")
                          .arg(unsignedText(from), unsignedText(to)));
    };
    uint32_t gapFrom = 0;
    uint32_t gapTo = 0;
    const auto onJunction = [&](uint32_t from, uint32_t to) {
        reportJunction(from, to);
        gapFrom = from;
        gapTo = to;
    };
    switch (checkPathsCache(onJunction)) {
        case CacheCheck::Continuous:
            return true;
        case CacheCheck::Empty:
            reportMessage(messages, "Error: buildCacheFromIndexFile() No cached path data");
            return false;
        case CacheCheck::NotFromZero:
            reportMessage(messages,
                          "Error: buildCacheFromIndexFile() paths cache does not start at 0");
            return false;
        case CacheCheck::Gap:
            reportMessage(messages,
                          QString("Error: buildCacheFromIndexFile() cache not continuous: jumps "
                                  "from %1 to %2")
                              .arg(unsignedText(gapFrom), unsignedText(gapTo)));
            return false;
    }
    return false;
}

}  // namespace tarvix::binary
