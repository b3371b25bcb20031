/*
 * Appends a point in the layout of its runtime class, 25 bytes for UTM and 24 for the other two.
 * The bytes do not say which class it was.
 */
#include "writer/PointWriter.h"

#include <stdexcept>

namespace tarvix::writer {

void writePoint(ByteWriter& out, const binary::GeoPoint& point) {
    if (const auto* utm = dynamic_cast<const binary::UTMPoint*>(&point)) {
        out.f64(utm->easting).f64(utm->northing).f64(utm->height).i8(utm->zone);
    } else if (const auto* c = dynamic_cast<const binary::CartesianPoint*>(&point)) {
        out.f64(c->x).f64(c->y).f64(c->z);
    } else if (const auto* ll = dynamic_cast<const binary::LatLonPoint*>(&point)) {
        out.f64(ll->latitude).f64(ll->longitude).f64(ll->height);
    } else {
        // Nothing of this point has been written yet, but out keeps whatever was appended before.
        throw std::logic_error("writePoint: unknown point class");
    }
}

}  // namespace tarvix::writer
