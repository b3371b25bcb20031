#include <rayfold/binary/BinaryOutputFileWrapper.h>

#include <iostream>

#include <QFileInfo>

#include <rayfold/gctp/Ellipsoid.h>
#include <rayfold/gctp/Transform.h>
#include <rayfold/gctp/TransformUTM.h>

namespace tarvix::binary {

namespace {

constexpr int32_t kBinaryIndexMode = 5;
constexpr int32_t kTextIndexMode = 20;
constexpr double kUtmScaleFactor = 0.9996;

AntennaData noAntenna() {
    AntennaData antenna(1);
    antenna.role = ' ';
    return antenna;
}

}  // namespace

BinaryOutputFileWrapper::BinaryOutputFileWrapper(const QString& indexPath, int32_t buildMode,
                                                 int32_t txSetId, int32_t rxSetId, int32_t txPoint,
                                                 int32_t rxPoint, QString* messages)
    : indexPath_(indexPath),
      buildMode_(buildMode),
      txSetId_(txSetId),
      rxSetId_(rxSetId),
      txPoint_(txPoint),
      rxPoint_(rxPoint),
      txAntenna_(noAntenna()),
      rxAntenna_(noAntenna()) {
    if (txPoint != -1 && rxPoint != -1) {
        reportMessage(messages,
                      "BinaryOutputFileWrapper:: Invalid.  txPoint and rxPoint cannot both be "
                      "specified.  No binary data read.");
    } else if (txPoint >= -1 && rxPoint >= -1) {
        valid_ = buildCache(messages);
    } else {
        reportMessage(messages,
                      "BinaryOutputFileWrapper:: Invalid txPoint or  rxPoint.  No binary data "
                      "read.");
    }
}

BinaryOutputFileWrapper::~BinaryOutputFileWrapper() {
    clearCache();
}

void BinaryOutputFileWrapper::reportMessage(QString* messages, const QString& text) {
    if (messages == nullptr) {
        std::cout << text.toLocal8Bit().constData() << std::endl;
        return;
    }
    if (!messages->isEmpty()) {
        messages->append('\n');
    }
    messages->append(text);
}

bool BinaryOutputFileWrapper::buildCache(QString* messages) {
    clearCache();
    buildFailure_ = {};
    if (indexPath_.isEmpty()) {
        reportMessage(messages,
                      QString("Error: buildCache() no index filename: %1").arg(indexPath_));
        return false;
    }
    if (!QFileInfo::exists(indexPath_)) {
        reportMessage(
            messages,
            QString("Error: buildCache() could not open main index file: %1").arg(indexPath_));
        return false;
    }
    bool built = false;
    if (buildMode_ == kBinaryIndexMode) {
        built = buildCacheFromIndexFile(messages);
    } else if (buildMode_ == kTextIndexMode) {
        built = buildCacheFromTextIndex();
    }
    if (!built) {
        // Nothing half-built stays open behind a wrapper that is not valid.
        clearCache();
    }
    valid_ = built;
    return built;
}

void BinaryOutputFileWrapper::clearCache() {
    pathsCache_.clear();  // each entry's stream closes with it
    pathKind_ = 0;
    locationKind_ = ' ';
    stationaryLocations_.clear();
    timeSeriesLocations_.clear();
    txAntenna_ = noAntenna();
    rxAntenna_ = noAntenna();
    singlePoint_.coordSystem = 0;
    projection_.reset();
    utmTransforms_.clear();
    valid_ = false;
}

uint32_t BinaryOutputFileWrapper::receiverPointCount() const {
    if (!valid_ || pathsCache_.empty()) {
        return 0;
    }
    return pathsCache_.back().lastPoint + 1u;
}

BinaryStream* BinaryOutputFileWrapper::streamForPoint(uint32_t point) const {
    if (!valid_) {
        return nullptr;
    }
    for (const PathsCacheEntry& entry : pathsCache_) {
        if (entry.firstPoint <= point && point <= entry.lastPoint) {
            return entry.stream.get();
        }
    }
    return nullptr;
}

const StationaryLocation* BinaryOutputFileWrapper::locationOfPoint(uint32_t point) const {
    if (!valid_) {
        return nullptr;
    }
    for (const StationaryLocationSet& entry : stationaryLocations_) {
        if (entry.startPoint <= point && point <= entry.stopPoint) {
            const size_t position = point - entry.startPoint;
            // A set cut short holds fewer locations than its range claims.
            if (position < entry.set.locations.size()) {
                return &entry.set.locations[position];
            }
            return nullptr;
        }
    }
    return nullptr;
}

const StationaryLocation* BinaryOutputFileWrapper::singlePointLocation() const {
    if (!valid_ || singlePoint_.coordSystem == 0) {
        return nullptr;
    }
    return &singlePoint_;
}

QString BinaryOutputFileWrapper::inputPowerFile(int32_t key) const {
    if (buildMode_ != kTextIndexMode) {
        return QStringLiteral(" ");
    }
    const auto found = inputPowerFiles_.find(key);
    return found == inputPowerFiles_.end() ? QString() : found->second;
}

GCTP::Transform& BinaryOutputFileWrapper::utmTransformFor(int8_t zone) {
    auto found = utmTransforms_.find(zone);
    if (found == utmTransforms_.end()) {
        // Built before it is stored, so a rejected zone leaves the map unchanged.
        auto transform = std::make_unique<GCTP::TransformUTM>(zone, kUtmScaleFactor);
        transform->SetEllipsoid(GCTP::EllipsoidWGS84());
        found = utmTransforms_.emplace(zone, std::move(transform)).first;
    }
    return *found->second;
}

}  // namespace tarvix::binary
