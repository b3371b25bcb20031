/*
 * Checks the azimuthal equidistant projection, which places a point at its great-circle distance
 * and bearing from a chosen centre. The tests build a transform, send points through Forward,
 * Inverse or both, and compare the results with angles multiplied by the sphere radius. The point
 * opposite the centre has no single bearing, so it and plane points farther out than pi times the
 * radius must raise InvalidParameter, while NaN has to travel through to the outputs. Printed text
 * and cloning are pinned at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "support/GctpErrors.h"
#include <rayfold/gctp/Ellipsoid.h>
#include <rayfold/gctp/Exception.h>
#include <rayfold/gctp/TransformAzimuthalEquidistant.h>

using namespace tarvix;
using namespace tarvix::GCTP;

namespace {

// WGS 84 semi-major axis. The projection works on a sphere of this radius, so expected distances
// are R times an angle and the flattening plays no part, even from equator to pole.
constexpr double R = 6378137.0;
constexpr double ONE_DEGREE = 111319.4907932735;  // R * pi / 180

// A new transform sits on the sphere of radius 6370997 m, so the ellipsoid has to be set before
// projecting. Without that step one degree would come out as about 111194.87 m instead of
// 111319.49 m.
TransformAzimuthalEquidistant wgs84Frame(double lon, double lat, double false_easting = 0.0,
                                         double false_northing = 0.0) {
    TransformAzimuthalEquidistant frame(lon, lat, false_easting, false_northing);
    frame.SetEllipsoid(EllipsoidWGS84());
    return frame;
}

// The caller passes radius with its leading space, since the expected message has two blanks after
// the equals sign: one from the literal below and one from the 12-character number text.
void expectAntipodeError(TransformAzimuthalEquidistant frame, double lon, double lat,
                         const std::string& radius) {
    rayfold::test::expectProjectionError<InvalidParameter>(
        [&frame, lon, lat] {
            double x = 0.0;
            double y = 0.0;
            frame.Forward(lon, lat, x, y);
        },
        "tarvix::GCTP::InvalidParameter", "tarvix::GCTP::TransformAzimuthalEquidistant::Forward",
        "Point projects into a circle of radius = " + radius);
}

}  // namespace

// Angles are in degrees; x, y and tolerance are in metres. A zero tolerance demands an exact
// match, as for a centre projected onto itself.
struct PlaneCase {
    double centerLon;
    double centerLat;
    double lon;
    double lat;
    double x;
    double y;
    double tolerance;
};

// Plane tolerances of 1e-7 m leave room for the rounding of the trigonometry.
TEST(AzimuthalEquidistantForward, DistancesAlongAzimuth) {
    // From centre 170 to longitude -179 the raw difference is -349 degrees, which must wrap to 11
    // degrees east. In the last row 9e-4 degrees is about 100 m on the ground, so even a 20 m
    // tolerance tells the point from the antipode.
    const PlaneCase cases[] = {
        {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
        {0.0, 0.0, 1.0, 0.0, ONE_DEGREE, 0.0, 1e-7},
        {0.0, 0.0, 0.0, 1.0, 0.0, ONE_DEGREE, 1e-7},
        {0.0, 0.0, -1.0, 0.0, -ONE_DEGREE, 0.0, 1e-7},
        {0.0, 0.0, 0.0, -1.0, 0.0, -ONE_DEGREE, 1e-7},
        {0.0, 0.0, 90.0, 0.0, R * M_PI / 2.0, 0.0, 1e-7},
        {0.0, 0.0, 0.0, 90.0, 0.0, R * M_PI / 2.0, 1e-7},
        // Longitudes beyond 180 degrees wrap (the package's degree constant is not exactly
        // 2 pi / 360, hence the looser tolerance).
        {0.0, 0.0, 361.0, 0.0, ONE_DEGREE, 0.0, 1e-6},
        {170.0, 0.0, -179.0, 0.0, 11.0 * ONE_DEGREE, 0.0, 1e-6},
        // Centre at the north pole: the equator lies a quarter circle south.
        {0.0, 90.0, 0.0, 0.0, 0.0, -R * M_PI / 2.0, 1e-7},
        {0.0, 90.0, 90.0, 0.0, R * M_PI / 2.0, 0.0, 1e-7},
        // Along a meridian the distance is the latitude difference.
        {10.0, 45.0, 10.0, 50.0, 0.0, 5.0 * ONE_DEGREE, 1e-7},
        {10.0, 45.0, 10.0, 40.0, 0.0, -5.0 * ONE_DEGREE, 1e-7},
        // First points that project lie about 9e-4 degrees from the antipode.
        {0.0, 0.0, 180.0 - 9e-4, 0.0, R * (M_PI - 9e-4 * M_PI / 180.0), 0.0, 20.0},
    };
    for (const PlaneCase& c : cases) {
        TransformAzimuthalEquidistant frame = wgs84Frame(c.centerLon, c.centerLat);
        // Starting from NaN makes the comparison fail if Forward leaves an output unwritten.
        double x = NAN;
        double y = NAN;
        frame.Forward(c.lon, c.lat, x, y);
        EXPECT_NEAR(x, c.x, c.tolerance) << c.lon << " " << c.lat;
        EXPECT_NEAR(y, c.y, c.tolerance) << c.lon << " " << c.lat;
    }
}

TEST(AzimuthalEquidistantForward, FalseOriginShiftsThePlane) {
    TransformAzimuthalEquidistant frame = wgs84Frame(0.0, 0.0, 1000.0, -2000.0);
    double x = 0.0;
    double y = 0.0;
    frame.Forward(0.0, 0.0, x, y);
    // The centre maps to zero before the false origin is added, so the shift must come back
    // exactly.
    EXPECT_EQ(x, 1000.0);
    EXPECT_EQ(y, -2000.0);
    // Nonzero start values prove that Inverse writes the zeros itself.
    double lon = 1.0;
    double lat = 1.0;
    frame.Inverse(1000.0, -2000.0, lon, lat);
    EXPECT_EQ(lon, 0.0);
    EXPECT_EQ(lat, 0.0);
}

TEST(AzimuthalEquidistantForward, StandardSphereUntilGivenAnEllipsoid) {
    TransformAzimuthalEquidistant frame(0.0, 0.0, 0.0, 0.0);
    double x = 0.0;
    double y = 0.0;
    frame.Forward(1.0, 0.0, x, y);
    EXPECT_NEAR(x, 6370997.0 * M_PI / 180.0, 1e-8);
}

TEST(AzimuthalEquidistantForward, AntipodeRaisesWithRadius) {
    // The antipode of a centre has the opposite latitude and a longitude 180 degrees away, so (10,
    // 45) pairs with (-170, -45). The reported radius is pi * R = 20037508.34 m.
    expectAntipodeError(wgs84Frame(0.0, 0.0), 180.0, 0.0, " 20037508.34");
    expectAntipodeError(wgs84Frame(10.0, 45.0), -170.0, -45.0, " 20037508.34");
    expectAntipodeError(wgs84Frame(0.0, 90.0), 0.0, -90.0, " 20037508.34");
    // Within about 8.1e-4 degrees the cosine test cannot tell the point from the antipode.
    expectAntipodeError(wgs84Frame(0.0, 0.0), 180.0 - 1e-6, 0.0, " 20037508.34");
    // 7e-4 degrees is 1.22e-5 rad, where the cosine is only about 7.5e-11 from -1. At the 9e-4
    // degrees that do project, the gap is about 1.2e-10.
    expectAntipodeError(wgs84Frame(0.0, 0.0), 180.0, 7e-4, " 20037508.34");
    // On the default sphere the limit is pi * 6370997 = 20015077.37 m, so the message has to
    // follow the radius in use.
    expectAntipodeError(TransformAzimuthalEquidistant(0.0, 0.0, 0.0, 0.0), 180.0, 0.0,
                        " 20015077.37");
}

TEST(AzimuthalEquidistantInverse, OutOfRangeRaises) {
    // The first x exceeds pi * R by less than a centimetre. In the third pair each coordinate
    // alone is within the limit, but the radius is about 2.12e7 m, so the check must use the
    // radius and not x and y separately.
    for (const auto& [x, y] : {std::pair{20037508.35, 0.0}, std::pair{0.0, -2.1e7},
                               std::pair{1.5e7, 1.5e7}, std::pair{HUGE_VAL, 0.0}}) {
        // Before C++20 a lambda cannot capture structured bindings by name, hence the copies x = x
        // and y = y.
        rayfold::test::expectProjectionError<InvalidParameter>(
            [x = x, y = y] {
                TransformAzimuthalEquidistant frame = wgs84Frame(0.0, 0.0);
                double lon = 0.0;
                double lat = 0.0;
                frame.Inverse(x, y, lon, lat);
            },
            "tarvix::GCTP::InvalidParameter",
            "tarvix::GCTP::TransformAzimuthalEquidistant::Inverse",
            "Invalid input data for this transform.");
    }
    TransformAzimuthalEquidistant frame = wgs84Frame(0.0, 0.0);
    double lon = 0.0;
    double lat = 0.0;
    // This lies 0.34 m inside the limit, about 3e-6 degrees short of the antipode, which is why
    // the longitude is compared with 180 to 1e-5.
    EXPECT_NO_THROW(frame.Inverse(20037508.0, 0.0, lon, lat));
    EXPECT_NEAR(std::fabs(lon), 180.0, 1e-5);
}

TEST(AzimuthalEquidistantInverse, PlaneOriginIsTheCentre) {
    TransformAzimuthalEquidistant frame = wgs84Frame(-122.5, 37.75);
    double lon = 0.0;
    double lat = 0.0;
    // At plane radius zero the bearing is undefined and a division by the radius would give NaN,
    // so this input needs the centre returned directly.
    frame.Inverse(0.0, 0.0, lon, lat);
    EXPECT_NEAR(lon, -122.5, 1e-12);
    EXPECT_NEAR(lat, 37.75, 1e-12);
}

struct CentreCase {
    double lon;
    double lat;
};

TEST(AzimuthalEquidistantRoundTrip, GridAroundSeveralCentres) {
    const CentreCase centres[] = {{0.0, 0.0},  {10.0, 45.0},  {-122.5, 37.75},
                                  {0.0, 90.0}, {30.0, -90.0}, {179.0, -60.0}};
    for (const CentreCase& centre : centres) {
        TransformAzimuthalEquidistant frame = wgs84Frame(centre.lon, centre.lat);
        // Forward throws at the antipode before the radius check below can skip the point, so a
        // new centre must keep its antipode off this grid. For (10, 45) the antipode is (-170,
        // -45), five degrees from the nearest grid point. The grid also stops short of the poles,
        // where longitude has no meaning.
        for (double lat = -80.0; lat <= 80.0; lat += 20.0) {
            for (double lon = -170.0; lon <= 170.0; lon += 20.0) {
                double x = 0.0;
                double y = 0.0;
                frame.Forward(lon, lat, x, y);
                // The projection keeps distances: the plane radius is the great-circle one.
                const double back = std::hypot(x, y) / R;
                if (back > M_PI - 0.05) {
                    continue;  // too near the antipode for a tight round trip
                }
                double backLon = 0.0;
                double backLat = 0.0;
                frame.Inverse(x, y, backLon, backLat);
                EXPECT_NEAR(backLat, lat, 1e-9) << centre.lon << "," << centre.lat << " " << lon;
                // The remainder accepts longitudes a full turn apart: 190 against -170 gives 0.
                EXPECT_NEAR(std::remainder(backLon - lon, 360.0), 0.0, 1e-9)
                    << centre.lon << "," << centre.lat << " " << lon << " " << lat;
            }
        }
    }
}

TEST(AzimuthalEquidistantNonFinite, NaNComesBack) {
    TransformAzimuthalEquidistant frame = wgs84Frame(0.0, 0.0);
    double x = 0.0;
    double y = 0.0;
    frame.Forward(std::nan(""), 0.0, x, y);
    EXPECT_TRUE(std::isnan(x));
    EXPECT_TRUE(std::isnan(y));
    // For an infinite longitude only x is pinned to NaN; y is left open.
    frame.Forward(HUGE_VAL, 0.0, x, y);
    EXPECT_TRUE(std::isnan(x));
    double lon = 0.0;
    double lat = 0.0;
    frame.Inverse(std::nan(""), 0.0, lon, lat);
    EXPECT_TRUE(std::isnan(lon));
    EXPECT_TRUE(std::isnan(lat));
}

TEST(AzimuthalEquidistantText, PublishAndPrint) {
    TransformAzimuthalEquidistant frame = wgs84Frame(-75.5, 40.25, 10.0, 20.0);
    std::ostringstream published;
    frame.Publish(published);
    EXPECT_EQ(published.str(),
              "<AzimuthalEquidistant centerLon=\"-75.500000\" centerLat=\"40.250000\" "
              "falseEasting=\"10.000000\" falseNorthing=\"20.000000\" />\n");
    TransformAzimuthalEquidistant origin = wgs84Frame(0.0, 0.0);
    std::ostringstream printed;
    origin.Print(printed, "  ");
    EXPECT_EQ(rayfold::test::printedWithoutAddresses(printed.str()),
              "  Transform - (0x@):  \n"
              "  \tName:          Azimuthal Equidistant\n"
              "  \tEllipsoid:\n"
              "  \tEllipsoid - (0x@):  \n"
              "  \t\tName:          WGS '84\n"
              "  \t\tSemiMajorAxis: 6.37814e+06\n"
              "  \t\tSemiMinorAxis: 6.35675e+06\n"
              "  \t\tEccentricity:  0.0818192\n"
              "\tFalse Easting (meters):     0\n"
              "\tFalse Northing (meters):    0\n"
              "\tr_major =     6.37814e+06\n"
              "\tlon_center =  0\n"
              "\tlat_origin =  0\n"
              "\tsin_p12 =     0\n"
              "\tcos_p12 =     1\n");
}

TEST(AzimuthalEquidistantClone, SameParametersOwnEllipsoid) {
    TransformAzimuthalEquidistant frame = wgs84Frame(10.0, 45.0);
    const auto clone = frame.Clone();
    // The clone must hold its own ellipsoid object, yet project to bit-identical results.
    EXPECT_NE(&clone->GetEllipsoid(), &frame.GetEllipsoid());
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    frame.Forward(12.0, 46.0, x1, y1);
    clone->Forward(12.0, 46.0, x2, y2);
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(y1, y2);
}
