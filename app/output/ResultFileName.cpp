#include "app/output/ResultFileName.h"

#include <charconv>
#include <initializer_list>
#include <iterator>
#include <utility>

#include <rayfold/binary/BinaryFileHeader.h>

namespace rayfold {

namespace {

using Field = std::pair<const char*, uint32_t>;

// Built by appending, so text that stands for one field (a directory holding "%1") is never
// read as a placeholder. Each number is formatted in place: a name is made for every file the
// export writes, and number objects and padded copies cost several allocations per field.
void appendFields(QString& name, std::initializer_list<Field> fields) {
    for (const auto& [key, value] : fields) {
        if (!name.isEmpty()) {
            name += QLatin1Char('.');
        }
        name += QLatin1String(key);
        char digits[16];
        const char* end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
        for (auto width = end - digits; width < 3; ++width) {
            name += QLatin1Char('0');
        }
        name += QLatin1String(digits, end);
    }
}

QString joined(const QString& dir, const char* label, std::initializer_list<Field> fields) {
    QString name;
    name.reserve(dir.size() + 128);
    name += dir;
    name += QDir::separator();
    name += QLatin1String(label);
    appendFields(name, fields);
    return name;
}

// Indices are written one-based; the sum wraps like signed 32-bit arithmetic would.
uint32_t oneBased(int32_t index) {
    return static_cast<uint32_t>(index) + 1u;
}

uint32_t oneBased(uint16_t index) {
    return static_cast<uint32_t>(index) + 1u;
}

}  // namespace

QString pairFileStem(uint16_t txSetId, int32_t txPoint, uint16_t rxSetId) {
    QString name;
    appendFields(name, {{"txSet", txSetId}, {"txPt", oneBased(txPoint)}, {"rxSet", rxSetId}});
    return name;
}

QString resultFileName(tarvix::binary::ResultType type, QDir dir, uint16_t txSetId, int32_t txPoint,
                       uint16_t rxSetId, int32_t rxPoint, uint16_t txElement, uint16_t rxElement,
                       uint16_t instance) {
    return resultFileNameIn(type, dir.canonicalPath(), txSetId, txPoint, rxSetId, rxPoint,
                            txElement, rxElement, instance);
}

QString resultFileName(int32_t code, QDir dir, uint16_t txSetId, int32_t txPoint, uint16_t rxSetId,
                       int32_t rxPoint, uint16_t txElement, uint16_t rxElement, uint16_t instance) {
    return resultFileName(static_cast<tarvix::binary::ResultType>(code), std::move(dir), txSetId,
                          txPoint, rxSetId, rxPoint, txElement, rxElement, instance);
}

QString resultFileNameIn(int32_t code, const QString& dir, uint16_t txSetId, int32_t txPoint,
                         uint16_t rxSetId, int32_t rxPoint, uint16_t txElement, uint16_t rxElement,
                         uint16_t instance) {
    return resultFileNameIn(static_cast<tarvix::binary::ResultType>(code), dir, txSetId, txPoint,
                            rxSetId, rxPoint, txElement, rxElement, instance);
}

QString resultFileNameIn(tarvix::binary::ResultType type, const QString& dir, uint16_t txSetId,
                         int32_t txPoint, uint16_t rxSetId, int32_t rxPoint, uint16_t txElement,
                         uint16_t rxElement, uint16_t instance) {
    using tarvix::binary::ResultType;
    const Field txSet{"txSet", txSetId};
    const Field txPt{"txPt", oneBased(txPoint)};
    const Field rxSet{"rxSet", rxSetId};
    const Field rxPt{"rxPt", oneBased(rxPoint)};
    const Field txEl{"txEl", oneBased(txElement)};
    const Field rxEl{"rxEl", oneBased(rxElement)};
    const Field inst{"inst", oneBased(instance)};
    switch (type) {
        case ResultType::Power:
        case ResultType::PowerSummary:
            return joined(dir, "power", {txSet, txPt, rxSet, txEl, rxEl, inst});
        case ResultType::ChannelMatrix:
            return joined(dir, "hmatrix", {txSet, txPt, rxSet, rxPt, inst});
        case ResultType::Cir:
        case ResultType::BinnedCir:
            return joined(dir, "cir", {txSet, txPt, rxSet, rxPt, txEl, rxEl, inst});
        case ResultType::Angles:
            return joined(dir, "angles", {txSet, txPt, rxSet, rxPt, txEl, rxEl});
        case ResultType::RmsDelaySpread:
            return joined(dir, "rmsdelayspread", {txSet, txPt, rxSet, inst});
        case ResultType::RmsAngleSpread:
            return joined(dir, "rmsanglespread", {txSet, txPt, rxSet, inst});
        case ResultType::PathIds:
            return joined(dir, "pathids", {txSet, txPt, rxSet, rxPt});
        default:
            return QString();
    }
}

QString pathIdFileNameIn(const QString& canonicalDirectory, int32_t kind, uint16_t txSetId,
                         int32_t txPoint, uint16_t rxSetId, uint32_t point) {
    const int32_t fileTxPoint =
        kind == tarvix::binary::MonostaticPathResults ? static_cast<int32_t>(point) : txPoint;
    return resultFileNameIn(tarvix::binary::ResultType::PathIds, canonicalDirectory, txSetId,
                            fileTxPoint, rxSetId, static_cast<int32_t>(point), 0, 0, 0) +
           QStringLiteral(".p2m");
}

}  // namespace rayfold
