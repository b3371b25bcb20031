/*
 * Checks how the three point classes are read from a stream, compared, cloned, created from a code
 * and asked for a zone. The reading tests put bytes in a temporary file, extract points through
 * BinaryStream and check both the fields and the stream position. The remaining tests work on
 * points in memory, built by the small helpers below. Most checks go through isEqual, so its own
 * rules are pinned down by a separate table.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestFiles.h"
#include "writer/ByteWriter.h"
#include "writer/PointWriter.h"
#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/GeoPoint.h>

namespace {

using namespace tarvix::binary;
using tarvix::writer::ByteWriter;

UTMPoint utm(double e, double n, double h, int8_t zone) {
    UTMPoint p;
    p.easting = e;
    p.northing = n;
    p.height = h;
    p.zone = zone;
    return p;
}

LatLonPoint latLon(double lat, double lon, double h) {
    LatLonPoint p;
    p.latitude = lat;
    p.longitude = lon;
    p.height = h;
    return p;
}

CartesianPoint cartesian(double x, double y, double z) {
    CartesianPoint p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

class PointReading : public rayfold::test::TempDirTest {
  protected:
    // A failed ASSERT_TRUE returns from this helper only, so the calling test would still carry on
    // with its reads.
    void openWith(BinaryStream& stream, const std::vector<uint8_t>& bytes) {
        stream.open(save("points", bytes), BinaryStream::Read, false);
        ASSERT_TRUE(stream.isOpen());
    }
};

TEST_F(PointReading, EachClassConsumesItsFileForm) {
    // Hand-built: UTM 25 bytes (zone -33 is 0xDF), then a lat/lon and a Cartesian point.
    ByteWriter bytes;
    bytes.f64(500000.5).f64(-1.25).f64(12.0).u8(0xDF);
    bytes.f64(48.5).f64(-2.25).f64(100.0);
    bytes.f64(1.0).f64(2.0).f64(3.0);
    // A spare byte after the last point, so a read that runs too far moves the position past 73
    // instead of being hidden by the end of the file.
    bytes.u8(0x77);

    BinaryStream stream;
    openWith(stream, bytes.bytes());
    UTMPoint u;
    stream >> u;
    // Three 8-byte doubles and one zone byte make 25; the two points after it have no zone and add
    // 24 each, giving 49 and 73.
    EXPECT_EQ(stream.position(), 25);
    LatLonPoint g;
    stream >> g;
    EXPECT_EQ(stream.position(), 49);
    CartesianPoint c;
    stream >> c;
    EXPECT_EQ(stream.position(), 73);

    EXPECT_TRUE(u.isEqual(utm(500000.5, -1.25, 12.0, -33)));
    EXPECT_TRUE(g.isEqual(latLon(48.5, -2.25, 100.0)));
    EXPECT_TRUE(c.isEqual(cartesian(1.0, 2.0, 3.0)));
    EXPECT_EQ(u.serializedSize(), 25);
    EXPECT_EQ(g.serializedSize(), 24);
    EXPECT_EQ(c.serializedSize(), 24);

    // Writing the points just read must give back the input, less the spare byte dropped by end()
    // - 1.
    ByteWriter written;
    tarvix::writer::writePoint(written, u);
    tarvix::writer::writePoint(written, g);
    tarvix::writer::writePoint(written, c);
    EXPECT_EQ(written.bytes(),
              std::vector<uint8_t>(bytes.bytes().begin(), bytes.bytes().end() - 1));
}

TEST_F(PointReading, ShortFileLeavesTheUnreadFields) {
    ByteWriter bytes;
    // The file holds 18 bytes: two whole doubles, then 2 of the 8 bytes of the height. The point
    // starts with other values, so the test can see that height stays 3.0, with no partial bytes
    // mixed in, and zone stays 4.
    bytes.f64(7.0).f64(8.0).u8(1).u8(2);  // height cut short, zone missing
    BinaryStream stream;
    openWith(stream, bytes.bytes());
    UTMPoint u = utm(1.0, 2.0, 3.0, 4);
    stream >> u;
    EXPECT_TRUE(u.isEqual(utm(7.0, 8.0, 3.0, 4)));
    EXPECT_TRUE(stream.shortRead());
}

TEST_F(PointReading, NoPointReadsNothingAndSaysSo) {
    BinaryStream stream;
    openWith(stream, std::vector<uint8_t>(30, 1));
    uint8_t first = 0;
    // Moves to position 1 first, so the final check shows that the failed extraction neither
    // consumed a byte nor rewound the stream.
    stream.read(&first, 1, 1);
    ::testing::internal::CaptureStdout();
    // The cast gives the null a point type, which overload resolution needs to pick the pointer
    // form of the operator.
    stream >> static_cast<GeoPoint*>(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ERROR GeoPoint >> bad point type\n");
    EXPECT_EQ(stream.position(), 1);
}

TEST(Points, EqualityNeedsSameClassAndEveryField) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::unique_ptr<GeoPoint> a;
        std::unique_ptr<GeoPoint> b;
        bool equal;
    };
    // clone() turns each temporary into a heap object the table can own through the base class.
    // The mixed rows hold the same three numbers in different classes, tried in both directions,
    // so only the class can make them unequal. Fields compare as doubles, not as bytes: 0.0 equals
    // -0.0, and NaN equals nothing.
    Case cases[] = {
        {"same UTM", utm(1, 2, 3, 31).clone(), utm(1, 2, 3, 31).clone(), true},
        {"zone differs", utm(1, 2, 3, 31).clone(), utm(1, 2, 3, -31).clone(), false},
        {"northing differs", utm(1, 2, 3, 31).clone(), utm(1, 2.5, 3, 31).clone(), false},
        {"lat/lon vs Cartesian", latLon(1, 2, 3).clone(), cartesian(1, 2, 3).clone(), false},
        {"Cartesian vs lat/lon", cartesian(1, 2, 3).clone(), latLon(1, 2, 3).clone(), false},
        {"same lat/lon", latLon(1, 2, 3).clone(), latLon(1, 2, 3).clone(), true},
        {"height differs", latLon(1, 2, 3).clone(), latLon(1, 2, 4).clone(), false},
        {"same Cartesian", cartesian(1, 2, 3).clone(), cartesian(1, 2, 3).clone(), true},
        {"z differs", cartesian(1, 2, 3).clone(), cartesian(1, 2, -3).clone(), false},
        {"zero signs", cartesian(0.0, 0, 0).clone(), cartesian(-0.0, 0, 0).clone(), true},
        {"NaN latitude", latLon(nan, 2, 3).clone(), latLon(nan, 2, 3).clone(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a->isEqual(*c.b), c.equal) << c.what;
    }
    // Comparing an object with itself rules out a shortcut that returns true for equal addresses.
    const LatLonPoint withNan = latLon(nan, 0, 0);
    EXPECT_FALSE(withNan.isEqual(withNan));
}

TEST(Points, CloneKeepsClassAndFields) {
    const UTMPoint u = utm(-5, 6, 7, -60);
    const std::unique_ptr<GeoPoint> copy = u.clone();
    // Fatal on failure, since the later lines need a real UTMPoint behind the base pointer.
    ASSERT_NE(dynamic_cast<UTMPoint*>(copy.get()), nullptr);
    EXPECT_TRUE(copy->isEqual(u));
    int8_t zone = 0;
    EXPECT_TRUE(utmZoneOf(copy.get(), zone));
    EXPECT_EQ(zone, -60);
}

TEST(Points, MakePointByCode) {
    // Points of different classes never compare equal, so each line checks the class chosen for
    // the code as well as its default field values.
    EXPECT_TRUE(makePoint(1)->isEqual(CartesianPoint{}));
    EXPECT_TRUE(makePoint(2)->isEqual(UTMPoint{}));
    EXPECT_TRUE(makePoint(3)->isEqual(LatLonPoint{}));
    for (const uint8_t code : {0, 4, 255}) {
        // The int cast makes a failure print the code as a number rather than as a character.
        EXPECT_EQ(makePoint(code), nullptr) << int(code);
    }
}

TEST(Points, ZoneOnlyFromUtmPoints) {
    // A starting value that no call here would produce, so the check after the three refusals
    // proves that a false result, null included, leaves the output untouched.
    int8_t zone = 17;
    const LatLonPoint g;
    const CartesianPoint c;
    EXPECT_FALSE(utmZoneOf(&g, zone));
    EXPECT_FALSE(utmZoneOf(&c, zone));
    EXPECT_FALSE(utmZoneOf(nullptr, zone));
    EXPECT_EQ(zone, 17);
    const UTMPoint u = utm(0, 0, 0, 5);
    EXPECT_TRUE(utmZoneOf(&u, zone));
    EXPECT_EQ(zone, 5);
}

}  // namespace
