#pragma once

#include <cstdint>
#include <string>

#include <QDir>
#include <QString>

#include <rayfold/binary/ResultType.h>

namespace rayfold {

// Path, without extension, of a per-pair result file of kind `code` inside dir: the canonical
// directory path, the native separator, the kind's label and the numbered fields. Set ids are
// written as given; point, element and instance indices are zero-based and written one-based.
// Every number is zero-padded to at least 3 digits. Empty for a code without a name pattern.
QString resultFileName(tarvix::binary::ResultType type, QDir dir, uint16_t txSetId, int32_t txPoint,
                       uint16_t rxSetId, int32_t rxPoint, uint16_t txElement, uint16_t rxElement,
                       uint16_t instance);
QString resultFileName(int32_t code, QDir dir, uint16_t txSetId, int32_t txPoint, uint16_t rxSetId,
                       int32_t rxPoint, uint16_t txElement, uint16_t rxElement, uint16_t instance);

// The same inside a directory whose canonical path the caller has already resolved, for callers
// that name many files of one directory.
QString resultFileNameIn(tarvix::binary::ResultType type, const QString& canonicalDirectory,
                         uint16_t txSetId, int32_t txPoint, uint16_t rxSetId, int32_t rxPoint,
                         uint16_t txElement, uint16_t rxElement, uint16_t instance);
QString resultFileNameIn(int32_t code, const QString& canonicalDirectory, uint16_t txSetId,
                         int32_t txPoint, uint16_t rxSetId, int32_t rxPoint, uint16_t txElement,
                         uint16_t rxElement, uint16_t instance);

// The name alone, without directory or extension ("cir.txSet001.txPt001..."), for callers that
// join it to a directory path they hold already converted.
std::string resultFileLeaf(tarvix::binary::ResultType type, uint16_t txSetId, int32_t txPoint,
                           uint16_t rxSetId, int32_t rxPoint, uint16_t txElement,
                           uint16_t rxElement, uint16_t instance);

// Path of the ".p2m" path identifier file of receiver point `point` of a pair whose path results
// are of file kind `kind` (1, 8, 9) inside a canonical directory. Monostatic results (8) name it
// by the receiver point on both sides; the others by the pair's transmitter point.
QString pathIdFileNameIn(const QString& canonicalDirectory, int32_t kind, uint16_t txSetId,
                         int32_t txPoint, uint16_t rxSetId, uint32_t point);

// "txSet001.txPt001.rxSet002": the part of every file name of a pair that names the pair.
QString pairFileStem(uint16_t txSetId, int32_t txPoint, uint16_t rxSetId);

}  // namespace rayfold
