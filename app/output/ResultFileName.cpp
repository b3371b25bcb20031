/*
 * Builds result file names from a kind's label and numbered fields joined by dots. The overloads
 * taking a code cast it to a result type, those taking a QDir first resolve its canonical path,
 * and all of them end in resultFileNameIn, which puts the directory before the name from
 * resultFileLeaf. A kind without a pattern gives an empty leaf, which is passed up as an empty
 * path.
 */
#include "app/output/ResultFileName.h"

#include <charconv>
#include <initializer_list>
#include <iterator>
#include <utility>

#include <rayfold/binary/BinaryFileHeader.h>

namespace rayfold {

namespace {

using Field = std::pair<const char*, uint32_t>;

// Built by appending, so text that stands for one field is never read as a placeholder. Each
// number is formatted in place: a name is made for every file the export writes, and number
// objects and padded copies cost several allocations per field.
void appendFields(std::string& name, std::initializer_list<Field> fields) {
    for (const auto& [key, value] : fields) {
        // The dot only separates: a stem without a label starts straight with its first key, while
        // "cir" goes on as "cir.txSet001".
        if (!name.empty()) {
            name += '.';
        }
        name += key;
        // A 32-bit number has at most 10 digits, so to_chars cannot run out of room here. It
        // writes no terminating null, which is why the length is taken from the end pointer.
        char digits[16];
        const char* end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
        // Pads without cutting: 7 becomes 007, 42 becomes 042 and 1234 stays as it is.
        for (auto width = end - digits; width < 3; ++width) {
            name += '0';
        }
        name.append(digits, static_cast<size_t>(end - digits));
    }
}

std::string labelled(const char* label, std::initializer_list<Field> fields) {
    std::string name = label;
    appendFields(name, fields);
    return name;
}

// Indices are written one-based; the sum wraps like signed 32-bit arithmetic would.
uint32_t oneBased(int32_t index) {
    // The cast comes before the addition because adding 1 to the largest int32_t would be
    // undefined as signed arithmetic. An index of -1 gives 0.
    return static_cast<uint32_t>(index) + 1u;
}

uint32_t oneBased(uint16_t index) {
    // Widened first, so 65535 gives 65536 instead of wrapping to 0.
    return static_cast<uint32_t>(index) + 1u;
}

}  // namespace

QString pairFileStem(uint16_t txSetId, int32_t txPoint, uint16_t rxSetId) {
    std::string name;
    appendFields(name, {{"txSet", txSetId}, {"txPt", oneBased(txPoint)}, {"rxSet", rxSetId}});
    return QString::fromLatin1(name);
}

QString resultFileName(tarvix::binary::ResultType type, QDir dir, uint16_t txSetId, int32_t txPoint,
                       uint16_t rxSetId, int32_t rxPoint, uint16_t txElement, uint16_t rxElement,
                       uint16_t instance) {
    return resultFileNameIn(type, dir.canonicalPath(), txSetId, txPoint, rxSetId, rxPoint,
                            txElement, rxElement, instance);
}

QString resultFileName(int32_t code, QDir dir, uint16_t txSetId, int32_t txPoint, uint16_t rxSetId,
                       int32_t rxPoint, uint16_t txElement, uint16_t rxElement, uint16_t instance) {
    // The cast selects the overload that takes a type; with the plain code this function would
    // call itself.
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
    const std::string leaf =
        resultFileLeaf(type, txSetId, txPoint, rxSetId, rxPoint, txElement, rxElement, instance);
    // Tested before the directory is added, so that a kind without a name does not come out as the
    // bare directory path.
    if (leaf.empty()) {
        return QString();
    }
    QString name;
    // Room for the directory, one separator and the leaf, so the appends below need not grow the
    // string.
    name.reserve(dir.size() + 1 + static_cast<qsizetype>(leaf.size()));
    name += dir;
    name += QDir::separator();
    name += QLatin1String(leaf.data(), static_cast<qsizetype>(leaf.size()));
    return name;
}

// Each kind uses only some of the indices and ignores the rest: two calls that differ in an
// ignored index give the same name. With sets 1 and 2 and every index 0, Cir gives
// "cir.txSet001.txPt001.rxSet002.rxPt001.txEl001.rxEl001.inst001", while PathIds stops after
// rxPt001.
std::string resultFileLeaf(tarvix::binary::ResultType type, uint16_t txSetId, int32_t txPoint,
                           uint16_t rxSetId, int32_t rxPoint, uint16_t txElement,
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
        // Shares its name with Power, as BinnedCir does with Cir, so the name alone does not tell
        // the two apart.
        case ResultType::PowerSummary:
            return labelled("power", {txSet, txPt, rxSet, txEl, rxEl, inst});
        case ResultType::ChannelMatrix:
            return labelled("hmatrix", {txSet, txPt, rxSet, rxPt, inst});
        case ResultType::Cir:
        case ResultType::BinnedCir:
            return labelled("cir", {txSet, txPt, rxSet, rxPt, txEl, rxEl, inst});
        case ResultType::Angles:
            return labelled("angles", {txSet, txPt, rxSet, rxPt, txEl, rxEl});
        case ResultType::RmsDelaySpread:
            return labelled("rmsdelayspread", {txSet, txPt, rxSet, inst});
        case ResultType::RmsAngleSpread:
            return labelled("rmsanglespread", {txSet, txPt, rxSet, inst});
        case ResultType::PathIds:
            return labelled("pathids", {txSet, txPt, rxSet, rxPt});
        default:
            return {};
    }
}

QString pathIdFileNameIn(const QString& canonicalDirectory, int32_t kind, uint16_t txSetId,
                         int32_t txPoint, uint16_t rxSetId, uint32_t point) {
    // For point 4 of a pair with txPoint 0, monostatic results give txPt005 and rxPt005, the other
    // kinds txPt001 and rxPt005.
    const int32_t fileTxPoint =
        kind == tarvix::binary::MonostaticPathResults ? static_cast<int32_t>(point) : txPoint;
    // The three zeros fill the element and instance arguments, which the PathIds pattern does not
    // use. That kind always has a name, so the extension is never added to an empty path.
    return resultFileNameIn(tarvix::binary::ResultType::PathIds, canonicalDirectory, txSetId,
                            fileTxPoint, rxSetId, static_cast<int32_t>(point), 0, 0, 0) +
           QStringLiteral(".p2m");
}

}  // namespace rayfold
