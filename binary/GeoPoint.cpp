/*
 * Implements the three point classes and the code that picks, reads and projects them. A reader
 * takes the code from a file's word with pointCodeOf(), gets an empty point from makePoint() and
 * fills it with operator>>. Later toCartesian() brings it into the local frame, using as many
 * projections as its class needs.
 */
#include <rayfold/binary/GeoPoint.h>

#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/ReaderDiagnostics.h>
#include <rayfold/gctp/Transform.h>

namespace tarvix::binary {

bool LatLonPoint::isEqual(const GeoPoint& other) const {
    // The pointer cast gives null for a point of another class, so mixed classes compare unequal
    // without a field being read.
    const auto* that = dynamic_cast<const LatLonPoint*>(&other);
    return that != nullptr && latitude == that->latitude && longitude == that->longitude &&
           height == that->height;
}

std::unique_ptr<GeoPoint> LatLonPoint::clone() const {
    return std::make_unique<LatLonPoint>(*this);
}

bool UTMPoint::isEqual(const GeoPoint& other) const {
    const auto* that = dynamic_cast<const UTMPoint*>(&other);
    return that != nullptr && easting == that->easting && northing == that->northing &&
           height == that->height && zone == that->zone;
}

std::unique_ptr<GeoPoint> UTMPoint::clone() const {
    return std::make_unique<UTMPoint>(*this);
}

bool CartesianPoint::isEqual(const GeoPoint& other) const {
    const auto* that = dynamic_cast<const CartesianPoint*>(&other);
    return that != nullptr && x == that->x && y == that->y && z == that->z;
}

std::unique_ptr<GeoPoint> CartesianPoint::clone() const {
    return std::make_unique<CartesianPoint>(*this);
}

uint8_t pointCodeOf(uint16_t coordSystemWord) {
    // The high byte is dropped: 0x0302 gives 2, which is UTM.
    return static_cast<uint8_t>(coordSystemWord & 0xFFu);
}

std::unique_ptr<GeoPoint> makePoint(uint8_t coordSystem) {
    switch (coordSystem) {
        case Cartesian:
            return std::make_unique<CartesianPoint>();
        case UTM:
            return std::make_unique<UTMPoint>();
        case LatLon:
            return std::make_unique<LatLonPoint>();
        default:
            return nullptr;
    }
}

BinaryStream& operator>>(BinaryStream& stream, GeoPoint* point) {
    // The order of the reads is the file layout and must match serializedSize(): three 8-byte
    // doubles, then one byte of zone for UTM, 25 bytes in all. Casting a null pointer gives null,
    // so a null point falls through to the error branch.
    if (auto* utm = dynamic_cast<UTMPoint*>(point)) {
        stream.readValue(utm->easting);
        stream.readValue(utm->northing);
        stream.readValue(utm->height);
        stream.readValue(utm->zone);
    } else if (auto* cartesian = dynamic_cast<CartesianPoint*>(point)) {
        stream.readValue(cartesian->x);
        stream.readValue(cartesian->y);
        stream.readValue(cartesian->z);
    } else if (auto* latLon = dynamic_cast<LatLonPoint*>(point)) {
        stream.readValue(latLon->latitude);
        stream.readValue(latLon->longitude);
        stream.readValue(latLon->height);
    } else {
        remark(stream, DiagnosticKind::Error, "ERROR GeoPoint >> bad point type");
    }
    return stream;
}

BinaryStream& operator>>(BinaryStream& stream, GeoPoint& point) {
    return stream >> &point;
}

bool utmZoneOf(const GeoPoint* point, int8_t& zone) {
    const auto* utm = dynamic_cast<const UTMPoint*>(point);
    if (utm == nullptr) {
        return false;
    }
    zone = utm->zone;
    return true;
}

// Every point into the result set's local frame. Projection exceptions pass through to the
// caller; a missing projection is reported as false rather than dereferenced.
bool CartesianPoint::toCartesian(GCTP::Transform*, GCTP::Transform*, double& outX, double& outY,
                                 double& outZ) const {
    // The point is already in the local frame, so null projections are accepted here.
    outX = x;
    outY = y;
    outZ = z;
    return true;
}

bool LatLonPoint::toCartesian(GCTP::Transform* local, GCTP::Transform*, double& x, double& y,
                              double& z) const {
    if (local == nullptr) {
        return false;
    }
    // Forward takes longitude first, while the class and the file hold latitude first.
    local->Forward(longitude, latitude, x, y);
    z = height;
    return true;
}

bool UTMPoint::toCartesian(GCTP::Transform* local, GCTP::Transform* utm, double& x, double& y,
                           double& z) const {
    if (local == nullptr || utm == nullptr) {
        return false;
    }
    // Two steps: the zone's projection gives longitude and latitude in degrees, which the local
    // projection then turns into x and y. The height passes through unchanged.
    double lon = 0.0;
    double lat = 0.0;
    utm->Inverse(easting, northing, lon, lat);
    local->Forward(lon, lat, x, y);
    z = height;
    return true;
}

}  // namespace tarvix::binary
