#pragma once

#include "writer/ByteWriter.h"
#include <rayfold/binary/GeoPoint.h>

namespace tarvix::writer {

// File form of a point: its doubles, and the signed zone byte of a UTM point.
void writePoint(ByteWriter& out, const binary::GeoPoint& point);

}  // namespace tarvix::writer
