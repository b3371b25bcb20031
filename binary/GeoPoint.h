#pragma once

#include <cstdint>
#include <memory>

namespace tarvix::GCTP {
class Transform;
}

namespace tarvix::binary {

class BinaryStream;

// Code selecting a point class wherever a file holds one (one byte).
enum CoordSystem : uint8_t { Cartesian = 1, UTM = 2, LatLon = 3 };

// One position in one of three coordinate systems. A point is owned by exactly one holder;
// copying a holder clones the point.
class GeoPoint {
  public:
    virtual ~GeoPoint() = default;
    // Same class and every field equal (exact comparison; NaN never equal).
    virtual bool isEqual(const GeoPoint& other) const = 0;
    // Bytes of the point's file form.
    virtual int32_t serializedSize() const = 0;
    // Into the local frame (metres). local: the result set's local projection; utm: the UTM
    // projection of the point's zone (UTM points only). False when a projection it needs is
    // null. Throws what the projections throw: GCTP::InvalidParameter (local frame: a point at the
    // antipode of its centre), GCTP::ConvergenceError (UTM inverse of a non-finite northing).
    virtual bool toCartesian(GCTP::Transform* local, GCTP::Transform* utm, double& x, double& y,
                             double& z) const = 0;
    virtual std::unique_ptr<GeoPoint> clone() const = 0;
};

class LatLonPoint : public GeoPoint {
  public:
    double latitude = 0.0;   // degrees
    double longitude = 0.0;  // degrees
    double height = 0.0;     // metres

    bool isEqual(const GeoPoint& other) const override;
    int32_t serializedSize() const override { return 24; }
    bool toCartesian(GCTP::Transform* local, GCTP::Transform* utm, double& x, double& y,
                     double& z) const override;
    std::unique_ptr<GeoPoint> clone() const override;
};

class UTMPoint : public GeoPoint {
  public:
    double easting = 0.0;   // metres
    double northing = 0.0;  // metres
    double height = 0.0;    // metres
    int8_t zone = 0;        // 1..60 north, -1..-60 south

    bool isEqual(const GeoPoint& other) const override;
    int32_t serializedSize() const override { return 25; }
    bool toCartesian(GCTP::Transform* local, GCTP::Transform* utm, double& x, double& y,
                     double& z) const override;
    std::unique_ptr<GeoPoint> clone() const override;
};

class CartesianPoint : public GeoPoint {
  public:
    double x = 0.0;  // metres, local frame
    double y = 0.0;
    double z = 0.0;

    bool isEqual(const GeoPoint& other) const override;
    int32_t serializedSize() const override { return 24; }
    bool toCartesian(GCTP::Transform* local, GCTP::Transform* utm, double& outX, double& outY,
                     double& outZ) const override;
    std::unique_ptr<GeoPoint> clone() const override;
};

// A new point of the class for the code, all fields zero; null for an invalid code.
std::unique_ptr<GeoPoint> makePoint(uint8_t coordSystem);

// The point code a file's 16-bit coordSystem word holds in its low byte.
uint8_t pointCodeOf(uint16_t coordSystemWord);

// Reads the fields of an existing point of a known class, each by one read of its size. A null
// point or one of no known class reports "ERROR GeoPoint >> bad point type" to the stream's
// diagnostics and reads nothing.
BinaryStream& operator>>(BinaryStream& stream, GeoPoint* point);
BinaryStream& operator>>(BinaryStream& stream, GeoPoint& point);

// True and the zone when the point is a UTM point; false (zone untouched) otherwise.
bool utmZoneOf(const GeoPoint* point, int8_t& zone);

}  // namespace tarvix::binary
