/*
 * Checks the UTM projection in its two modes: the spherical formulas a new transform starts with,
 * and the ellipsoidal ones used once WGS 84 is set. The sign of the zone number selects the
 * hemisphere and with it the false northing. Forward is compared with reference points, Inverse
 * mostly by undoing Forward, and illegal zones, points at infinity and latitudes that cannot
 * converge must each raise their own error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "support/GctpErrors.h"
#include <rayfold/gctp/Ellipsoid.h>
#include <rayfold/gctp/Exception.h>
#include <rayfold/gctp/TransformUTM.h>

using namespace tarvix;
using namespace tarvix::GCTP;

namespace {

// Setting the ellipsoid is what switches the transform from spherical to ellipsoidal formulas and
// makes Forward apply the false origin, so tests that expect 500000 m on the central meridian need
// this helper.
TransformUTM wgs84Zone(int zone) {
    TransformUTM utm(zone, 0.9996);
    utm.SetEllipsoid(EllipsoidWGS84());
    return utm;
}

// Zones are 6 degrees wide and the sign only marks the hemisphere: zone 31 and zone -31 both give
// 6 * 31 - 183 = 3 degrees.
double centralMeridian(int zone) {
    return 6.0 * std::abs(zone) - 183.0;
}

}  // namespace

struct ZoneCase {
    int zone;
    double centralMeridianDegrees;
    double falseNorthing;
};

TEST(UTMZone, CentralMeridianAndFalseNorthing) {
    const ZoneCase cases[] = {
        {1, -177.0, 0.0},         {-1, -177.0, 10000000.0}, {31, 3.0, 0.0},
        {-33, 15.0, 10000000.0},  {18, -75.0, 0.0},         {60, 177.0, 0.0},
        {-60, 177.0, 10000000.0},
    };
    for (const ZoneCase& c : cases) {
        TransformUTM utm(c.zone, 0.9996);
        EXPECT_EQ(utm.zone(), c.zone);
        // The literal is slightly smaller than pi / 180, by about 1.6e-17. At 177 degrees that
        // adds up to 2.8e-15, more than the tolerance, so replacing it with M_PI / 180 would fail
        // here.
        EXPECT_NEAR(utm.lon_center(), c.centralMeridianDegrees * 0.01745329251994328, 1e-15);
        EXPECT_EQ(utm.false_northing(), c.falseNorthing);
        EXPECT_EQ(utm.false_easting(), 500000.0);
    }
}

TEST(UTMZone, IllegalZonesRaiseAndChangeNothing) {
    // Legal zones run from 1 to 60 with either sign. INT32_MIN is included because its absolute
    // value does not fit an int, so a check that negates first could miss it.
    for (int zone : {0, 61, -61, 1000, INT32_MIN}) {
        // The constructor reports ChangeZone as the failing function, so both ways of setting a
        // zone must go through the same check.
        rayfold::test::expectProjectionError<InvalidParameter>(
            [zone] { TransformUTM utm(zone, 0.9996); }, "tarvix::GCTP::InvalidParameter",
            "tarvix::GCTP::TransformUTM::ChangeZone", "Illegal zone number.");
        TransformUTM utm(-33, 0.9996);
        rayfold::test::expectProjectionError<InvalidParameter>(
            [&utm, zone] { utm.ChangeZone(zone); }, "tarvix::GCTP::InvalidParameter",
            "tarvix::GCTP::TransformUTM::ChangeZone", "Illegal zone number.");
        // A rejected zone must leave the old one in force, including the southern false northing,
        // so the check has to come before any assignment.
        EXPECT_EQ(utm.zone(), -33);
        EXPECT_EQ(utm.false_northing(), 10000000.0);
    }
}

TEST(UTMZone, PrintOfIllegalZoneError) {
    try {
        TransformUTM utm(0, 0.9996);
        FAIL();
    } catch (const Exception& error) {
        std::ostringstream out;
        error.Print(out);
        const std::string text = rayfold::test::printedWithoutAddresses(out.str());
        const std::string head =
            "tarvix::GCTP::Execption - (0x@):  \n"
            "\tName:         tarvix::GCTP::InvalidParameter\n"
            "\tMessageCount: 2\n"
            "\tMessages:\n"
            "\t( 1) " +
            error.Messages()[0] + "\n";
        EXPECT_EQ(text, head + "\t( 2) Illegal zone number.\n\n");
    }
}

TEST(UTMZone, ChangeZoneKeepsEllipsoidParameters) {
    TransformUTM utm = wgs84Zone(18);
    utm.ChangeZone(-33);
    // Changing the zone must not fall back to the sphere. Zone -33 then has its meridian at 15
    // degrees and maps the equator to 10000000 m.
    EXPECT_FALSE(utm.spherical());
    double x = 0.0;
    double y = 0.0;
    utm.Forward(15.0, 0.0, x, y);
    EXPECT_NEAR(x, 500000.0, 1e-9);
    EXPECT_NEAR(y, 10000000.0, 1e-9);
}

// Shared by the ellipsoidal and spherical tests: lon and lat in degrees, x, y and tolerance in
// metres.
struct ForwardCase {
    int zone;
    double lon;
    double lat;
    double x;
    double y;
    double tolerance;
};

TEST(UTMForward, Wgs84ReferencePoints) {
    // The two points 3 degrees either side of the meridian mirror each other about 500000, so
    // their eastings add up to 1000000. South of the equator the northing counts down from
    // 10000000.
    const ForwardCase cases[] = {
        // Central meridian on the equator is the false origin.
        {18, -75.0, 0.0, 500000.0, 0.0, 1e-9},
        {-18, -75.0, 0.0, 500000.0, 10000000.0, 1e-9},
        {1, -177.0, 0.0, 500000.0, 0.0, 1e-9},
        {-60, 177.0, 0.0, 500000.0, 10000000.0, 1e-9},
        // Equator at 3 degrees from the central meridian.
        {31, 0.0, 0.0, 166021.4431, 0.0, 1e-3},
        {31, 6.0, 0.0, 833978.5569, 0.0, 1e-3},
        // On the central meridian the northing is the scaled meridian arc (45 degrees:
        // 4984944.378 m on WGS 84).
        {31, 3.0, 45.0, 500000.0, 0.9996 * 4984944.378, 1e-2},
        {-31, 3.0, -45.0, 500000.0, 10000000.0 - 0.9996 * 4984944.378, 1e-2},
    };
    for (const ForwardCase& c : cases) {
        TransformUTM utm = wgs84Zone(c.zone);
        double x = 0.0;
        double y = 0.0;
        utm.Forward(c.lon, c.lat, x, y);
        EXPECT_NEAR(x, c.x, c.tolerance) << c.zone << " " << c.lon << " " << c.lat;
        EXPECT_NEAR(y, c.y, c.tolerance) << c.zone << " " << c.lon << " " << c.lat;
    }
}

TEST(UTMForward, SphereFormulas) {
    // A fresh projection is spherical and applies no false origin.
    TransformUTM utm(31, 1.0);
    EXPECT_TRUE(utm.spherical());
    const double r = 6370997.0;
    // This is the sine of the 30 degrees between longitude 33 and the zone's meridian at 3. With b
    // = 0.5 the easting is 0.5 * r * ln 3, about 3499628 m; the scale factor of 1.0 keeps the
    // formula bare.
    const double b = std::sin(30.0 * M_PI / 180.0);
    const ForwardCase cases[] = {
        {31, 3.0, 0.0, 0.0, 0.0, 1e-9},
        {31, 3.0, 45.0, 0.0, r * M_PI / 4.0, 1e-6},
        {31, 3.0, -45.0, 0.0, -r * M_PI / 4.0, 1e-6},
        {31, 33.0, 0.0, 0.5 * r * std::log((1.0 + b) / (1.0 - b)), 0.0, 1e-6},
    };
    for (const ForwardCase& c : cases) {
        double x = 0.0;
        double y = 0.0;
        utm.Forward(c.lon, c.lat, x, y);
        EXPECT_NEAR(x, c.x, c.tolerance) << c.lon << " " << c.lat;
        EXPECT_NEAR(y, c.y, c.tolerance) << c.lon << " " << c.lat;
    }
}

TEST(UTMForward, SphereRaisesBoundsErrorNinetyDegreesOff) {
    // Both longitudes are 90 degrees from the meridian at 3, on either side. There b reaches 1 or
    // -1 and (1 + b) / (1 - b) becomes infinite or zero, so its logarithm has no finite value.
    for (double lon : {93.0, -87.0}) {
        rayfold::test::expectProjectionError<BoundsError>(
            [lon] {
                TransformUTM utm(31, 0.9996);
                double x = 0.0;
                double y = 0.0;
                utm.Forward(lon, 0.0, x, y);
            },
            "tarvix::GCTP::BoundsError", "tarvix::GCTP::TransformUTM::Forward",
            "Point projects into infinity.");
    }
}

TEST(UTMRoundTrip, Wgs84WithinThreeDegreesAndSixtyLatitude) {
    for (int zone : {1, 10, 18, 31, 45, 60, -1, -23, -33, -60}) {
        TransformUTM utm = wgs84Zone(zone);
        // Southern zones are tested with southern latitudes, so northings stay below the false
        // northing of 10000000.
        const double hemisphere = zone < 0 ? -1.0 : 1.0;
        for (double lat = 0.0; lat <= 60.0; lat += 7.5) {
            // Steps of 0.75 and 7.5 are exact in binary, so the loops reach their end values of 3
            // and 60 degrees without drift.
            for (double offset = -3.0; offset <= 3.0; offset += 0.75) {
                const double lon = centralMeridian(zone) + offset;
                double x = 0.0;
                double y = 0.0;
                utm.Forward(lon, hemisphere * lat, x, y);
                double backLon = 0.0;
                double backLat = 0.0;
                utm.Inverse(x, y, backLon, backLat);
                // Zone 1 reaches -180 degrees, which may come back as +180.
                EXPECT_NEAR(std::remainder(backLon - lon, 360.0), 0.0, 1e-8)
                    << zone << " " << lon << " " << lat;
                EXPECT_NEAR(backLat, hemisphere * lat, 1e-8) << zone << " " << lon << " " << lat;
            }
        }
    }
}

TEST(UTMRoundTrip, SphereInverseUndoesForward) {
    TransformUTM utm(31, 0.9996);
    for (double lat = -60.0; lat <= 60.0; lat += 20.0) {
        // The longitudes lie 2 and 6 degrees either side of the meridian at 3, so both signs of
        // easting are covered.
        for (double lon = -3.0; lon <= 9.0; lon += 4.0) {
            double x = 0.0;
            double y = 0.0;
            utm.Forward(lon, lat, x, y);
            double backLon = 0.0;
            double backLat = 0.0;
            utm.Inverse(x, y, backLon, backLat);
            // The spherical northing takes acos of a value near 1 at the equator and so keeps
            // only half the digits there.
            EXPECT_NEAR(backLon, lon, 1e-9);
            // An error of 1.1e-16 in a value near 1 shifts its acos by about 1.5e-8 rad, or 8.5e-7
            // degrees, which the 2e-6 has to cover.
            EXPECT_NEAR(backLat, lat, 2e-6);
        }
    }
}

TEST(UTMInverse, BeyondThePoleGivesThePole) {
    TransformUTM utm = wgs84Zone(31);
    double lon = 0.0;
    double lat = 0.0;
    // Divided by 0.9996 this northing is an arc of about 10104042 m, past the 10001966 m from
    // equator to pole. The latitude must stop at 90, and since every longitude meets there, the
    // central meridian is returned.
    utm.Inverse(500000.0, 10100000.0, lon, lat);
    EXPECT_DOUBLE_EQ(lat, 90.0);
    EXPECT_NEAR(lon, 3.0, 1e-12);
}

// With a NaN or infinite northing the latitude correction never becomes a small finite number, so
// the iteration has to end with an error and not loop on.
TEST(UTMInverse, NonFiniteNorthingRaisesConvergenceError) {
    for (double northing : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        rayfold::test::expectProjectionError<ConvergenceError>(
            [northing] {
                TransformUTM utm = wgs84Zone(31);
                double lon = 0.0;
                double lat = 0.0;
                utm.Inverse(500000.0, northing, lon, lat);
            },
            "tarvix::GCTP::ConvergenceError", "tarvix::GCTP::TransformUTM::Inverse",
            "Latitude failed to converge.");
    }
}

TEST(UTMInverse, HugeFiniteNorthingStillConverges) {
    TransformUTM utm = wgs84Zone(31);
    double lon = 0.0;
    double lat = 0.0;
    // Only the absence of an exception is pinned; the angles returned for such northings are not
    // checked.
    EXPECT_NO_THROW(utm.Inverse(500000.0, 1e300, lon, lat));
    EXPECT_NO_THROW(utm.Inverse(500000.0, -1e300, lon, lat));
}

TEST(UTMNonFinite, NaNPassesThroughWithoutThrowing) {
    TransformUTM utm = wgs84Zone(31);
    double x = 0.0;
    double y = 0.0;
    utm.Forward(std::nan(""), 10.0, x, y);
    EXPECT_TRUE(std::isnan(x));
    EXPECT_TRUE(std::isnan(y));
    utm.Forward(HUGE_VAL, 10.0, x, y);
    // Unlike the NaN case, x may be either infinite or NaN here.
    EXPECT_FALSE(std::isfinite(x));
    double lon = 0.0;
    double lat = 0.0;
    // NaN in the easting raises nothing, in contrast to NaN in the northing, because the latitude
    // iteration starts from the northing, which is finite here.
    utm.Inverse(std::nan(""), 5000000.0, lon, lat);
    EXPECT_TRUE(std::isnan(lon));
    EXPECT_TRUE(std::isnan(lat));
}

TEST(UTMText, PublishAndPrint) {
    TransformUTM utm = wgs84Zone(18);
    std::ostringstream published;
    utm.Publish(published);
    // The optional second argument replaces the element name and leaves the attributes as they
    // are.
    utm.Publish(published, "Zone");
    EXPECT_EQ(published.str(),
              "<UTM centerLon=\"-75.000000\" trueScaleLat=\"0.000000\" scale_factor=\"0.999600\" "
              "zone=\"18\" falseEasting=\"500000.000000\" falseNorthing=\"0.000000\" />\n"
              "<Zone centerLon=\"-75.000000\" trueScaleLat=\"0.000000\" scale_factor=\"0.999600\" "
              "zone=\"18\" falseEasting=\"500000.000000\" falseNorthing=\"0.000000\" />\n");
    std::ostringstream printed;
    utm.Print(printed);
    // Print gives the centre longitude in radians, -75 degrees being -1.309, while Publish above
    // writes degrees.
    EXPECT_EQ(rayfold::test::printedWithoutAddresses(printed.str()),
              "Transform - (0x@):  \n"
              "\tName:          Universal Transverse Mercator\n"
              "\tEllipsoid:\n"
              "\tEllipsoid - (0x@):  \n"
              "\t\tName:          WGS '84\n"
              "\t\tSemiMajorAxis: 6.37814e+06\n"
              "\t\tSemiMinorAxis: 6.35675e+06\n"
              "\t\tEccentricity:  0.0818192\n"
              "\tCenter Longitude (radians): -1.309\n"
              "\tLatitude Origin (radians):  0\n"
              "\tScale Factor:               0.9996\n"
              "\tUTM Zone                    18\n"
              "\tFalse Easting (meters):     500000\n"
              "\tFalse Northing (meters):    0\n");
}

TEST(UTMClone, CopiesParametersAndOwnsItsEllipsoid) {
    TransformUTM utm = wgs84Zone(-33);
    const auto clone = utm.Clone();
    EXPECT_NE(&clone->GetEllipsoid(), &utm.GetEllipsoid());
    EXPECT_STREQ(clone->Name(), "Universal Transverse Mercator");
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    utm.Forward(16.0, -20.0, x1, y1);
    clone->Forward(16.0, -20.0, x2, y2);
    // Exact equality is fair because both objects run the same arithmetic on the same parameters.
    // A clone that lost its zone or ellipsoid would miss by far more than rounding.
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(y1, y2);
}
