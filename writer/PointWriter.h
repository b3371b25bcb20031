#pragma once

#include "binary/GeoPoint.h"
#include "writer/ByteWriter.h"

namespace tarvix::writer {

// File form of a point: its doubles, and the signed zone byte of a UTM point.
void writePoint(ByteWriter& out, const binary::GeoPoint& point);

}  // namespace tarvix::writer
