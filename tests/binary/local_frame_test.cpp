/*
 * Checks how geographic, UTM and Cartesian points become x, y and z around the origin of a local
 * azimuthal equidistant frame. Each toCartesian call gets a local transform and a UTM transform,
 * and its result tells whether the point had the transforms it needs: a geographic point the local
 * one, a UTM point both, a Cartesian point neither. Trouble inside a projection arrives as an
 * exception instead.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <rayfold/binary/GeoPoint.h>
#include <rayfold/gctp/Ellipsoid.h>
#include <rayfold/gctp/Exception.h>
#include <rayfold/gctp/TransformAzimuthalEquidistant.h>
#include <rayfold/gctp/TransformUTM.h>

using namespace tarvix;

namespace {

constexpr double ONE_DEGREE = 111319.4907932735;  // 6378137 m times one degree in radians

// The local frame of a result set whose origin is (lon, lat).
GCTP::TransformAzimuthalEquidistant localFrame(double lon, double lat) {
    GCTP::TransformAzimuthalEquidistant frame(lon, lat, 0.0, 0.0);
    frame.SetEllipsoid(GCTP::EllipsoidWGS84());
    return frame;
}

GCTP::TransformUTM utmZone(int zone) {
    // 0.9996 is the standard UTM scale on the central meridian.
    GCTP::TransformUTM utm(zone, 0.9996);
    utm.SetEllipsoid(GCTP::EllipsoidWGS84());
    return utm;
}

binary::LatLonPoint latLon(double lon, double lat, double height) {
    binary::LatLonPoint point;
    point.longitude = lon;
    point.latitude = lat;
    point.height = height;
    return point;
}

}  // namespace

// Input in degrees and the expected position in metres.
struct LatLonCase {
    double lon;
    double lat;
    double x;
    double y;
};

TEST(LocalFrame, LatLonPointsProjectAroundTheOrigin) {
    auto frame = localFrame(0.0, 0.0);
    // One degree north is expected to be as long as one degree east, which holds on a sphere of
    // radius 6378137 m. On the WGS84 ellipsoid a degree of latitude at the equator is only about
    // 110574 m.
    const LatLonCase cases[] = {
        {0.0, 0.0, 0.0, 0.0},
        {1.0, 0.0, ONE_DEGREE, 0.0},
        {0.0, 1.0, 0.0, ONE_DEGREE},
        {-1.0, 0.0, -ONE_DEGREE, 0.0},
    };
    for (const LatLonCase& c : cases) {
        // Starting from NaN makes the checks fail if an output is left unwritten, since NaN is
        // near nothing and equal to nothing.
        double x = NAN;
        double y = NAN;
        double z = NAN;
        EXPECT_TRUE(latLon(c.lon, c.lat, 12.5).toCartesian(&frame, nullptr, x, y, z));
        EXPECT_NEAR(x, c.x, 1e-7);
        EXPECT_NEAR(y, c.y, 1e-7);
        EXPECT_EQ(z, 12.5);
    }
}

TEST(LocalFrame, OriginMapsToZero) {
    auto frame = localFrame(-122.5, 37.75);
    double x = NAN;
    double y = NAN;
    double z = NAN;
    latLon(-122.5, 37.75, -3.0).toCartesian(&frame, nullptr, x, y, z);
    EXPECT_NEAR(x, 0.0, 1e-9);
    EXPECT_NEAR(y, 0.0, 1e-9);
    EXPECT_EQ(z, -3.0);
}

TEST(LocalFrame, CartesianPointPassesThrough) {
    binary::CartesianPoint point;
    point.x = 1.5;
    point.y = -2.5;
    point.z = 3.5;
    auto frame = localFrame(10.0, 20.0);
    auto utm = utmZone(33);
    // The casts give both list entries one type, which the braced list needs. The null pass also
    // hands over a null UTM transform, so the point is tried with both transforms and with none.
    for (GCTP::Transform* local :
         {static_cast<GCTP::Transform*>(&frame), static_cast<GCTP::Transform*>(nullptr)}) {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        EXPECT_TRUE(point.toCartesian(local, local == nullptr ? nullptr : &utm, x, y, z));
        EXPECT_EQ(x, 1.5);
        EXPECT_EQ(y, -2.5);
        EXPECT_EQ(z, 3.5);
    }
}

TEST(LocalFrame, UTMPointMatchesItsGeographicPosition) {
    auto frame = localFrame(15.0, -20.0);
    struct UtmCase {
        int8_t zone;
        double easting;
        double northing;
    };
    // Negative zones lie south of the equator, where northings count from 10000000 m, so these
    // points are near 20 degrees south. The last one is in the neighbouring zone, away from the
    // frame's own meridian.
    const UtmCase cases[] = {
        {-33, 512345.0, 7787654.0}, {-33, 380000.0, 7600000.0}, {-34, 210000.0, 7790000.0}};
    for (const UtmCase& c : cases) {
        auto utm = utmZone(c.zone);
        binary::UTMPoint point;
        point.zone = c.zone;
        point.easting = c.easting;
        point.northing = c.northing;
        point.height = 7.0;
        double lon = 0.0;
        double lat = 0.0;
        utm.Inverse(c.easting, c.northing, lon, lat);

        double ux = NAN;
        double uy = NAN;
        double uz = NAN;
        EXPECT_TRUE(point.toCartesian(&frame, &utm, ux, uy, uz));
        double gx = NAN;
        double gy = NAN;
        double gz = NAN;
        latLon(lon, lat, 7.0).toCartesian(&frame, nullptr, gx, gy, gz);
        // Exact equality, not a tolerance: the UTM point has to give the same result as the
        // inverse UTM step followed by the geographic route.
        EXPECT_EQ(ux, gx);
        EXPECT_EQ(uy, gy);
        EXPECT_EQ(uz, 7.0);
    }
}

TEST(LocalFrame, AntipodeOfOriginRaises) {
    auto frame = localFrame(10.0, 45.0);
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    try {
        // The antipode of (10, 45) is (10 - 180, -45). It lies at the same distance in every
        // direction, so it has no single x and y.
        latLon(-170.0, -45.0, 0.0).toCartesian(&frame, nullptr, x, y, z);
        FAIL() << "no exception";
    } catch (const GCTP::InvalidParameter& error) {
        ASSERT_EQ(error.MessageCount(), 2);
        // The radius is half the circumference of the sphere, pi times 6378137 m.
        EXPECT_EQ(error.Messages()[1], "Point projects into a circle of radius =  20037508.34");
    }
}

TEST(LocalFrame, UnconvergedUTMPointRaises) {
    auto frame = localFrame(15.0, -20.0);
    auto utm = utmZone(-33);
    binary::UTMPoint point;
    point.zone = -33;
    point.easting = 500000.0;
    // A NaN northing has no geographic position, and this must surface as an exception rather than
    // as NaN coordinates.
    point.northing = NAN;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    EXPECT_THROW(point.toCartesian(&frame, &utm, x, y, z), GCTP::ConvergenceError);
}

TEST(LocalFrame, MissingProjectionFailsInsteadOfCrashing) {
    auto frame = localFrame(0.0, 0.0);
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    // The three calls cover a geographic point without a local frame, then a UTM point lacking
    // first the UTM transform and then the local one.
    EXPECT_FALSE(latLon(1.0, 1.0, 0.0).toCartesian(nullptr, nullptr, x, y, z));
    binary::UTMPoint point;
    point.zone = 31;
    EXPECT_FALSE(point.toCartesian(&frame, nullptr, x, y, z));
    auto utm = utmZone(31);
    EXPECT_FALSE(point.toCartesian(nullptr, &utm, x, y, z));
}
