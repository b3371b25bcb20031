#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <rayfold/channel/ChannelStatistics.h>
#include <rayfold/channel/Units.h>

using namespace tarvix::channel;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// A path at `toa` whose four angles are given in degrees.
ChannelPath path(double power, double toa, double aoaPhi = 0.0, double aoaTheta = 90.0,
                 double aodPhi = 0.0, double aodTheta = 90.0) {
    ChannelPath p;
    p.power = power;
    p.timeOfArrival = toa;
    p.aoaPhi = aoaPhi * kDegree;
    p.aoaTheta = aoaTheta * kDegree;
    p.aodPhi = aodPhi * kDegree;
    p.aodTheta = aodTheta * kDegree;
    p.pathType = 1;
    return p;
}

ChannelPath direct(ChannelPath p) {
    p.lineOfSight = true;
    return p;
}

struct StatisticsCase {
    std::string name;
    std::vector<ChannelPath> paths;
    double inputPower;
    InteractionStrings interactions;
    ChannelStatistics expected;
};

// NaN must stay NaN and infinities exact; finite values to 1e-12 relative, or `zero` absolute
// where the hand value is 0.
void expectValue(double actual, double expected, double zero, const char* field) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << field << " = " << actual;
    } else if (std::isinf(expected)) {
        EXPECT_EQ(actual, expected) << field;
    } else if (expected == 0.0) {
        EXPECT_NEAR(actual, 0.0, zero) << field;
    } else {
        EXPECT_NEAR(actual, expected, 1e-12 * std::fabs(expected)) << field;
    }
}

void expectStatistics(const ChannelStatistics& a, const ChannelStatistics& e) {
    EXPECT_EQ(a.paths, e.paths);
    EXPECT_EQ(a.lineOfSight, e.lineOfSight);
    expectValue(a.power, e.power, 0.0, "power");
    expectValue(a.pathGain, e.pathGain, 0.0, "pathGain");
    expectValue(a.strongestPower, e.strongestPower, 0.0, "strongestPower");
    expectValue(a.strongestToa, e.strongestToa, 0.0, "strongestToa");
    expectValue(a.firstToa, e.firstToa, 0.0, "firstToa");
    expectValue(a.meanDelay, e.meanDelay, 0.0, "meanDelay");
    expectValue(a.delaySpread, e.delaySpread, 1e-21, "delaySpread");
    expectValue(a.arrivalAzimuthSpread, e.arrivalAzimuthSpread, 1e-12, "asa");
    expectValue(a.departureAzimuthSpread, e.departureAzimuthSpread, 1e-12, "asd");
    expectValue(a.arrivalZenithSpread, e.arrivalZenithSpread, 1e-12, "zsa");
    expectValue(a.departureZenithSpread, e.departureZenithSpread, 1e-12, "zsd");
    expectValue(a.kFactor, e.kFactor, 0.0, "kFactor");
}

// The fields in the struct's order.
ChannelStatistics expect(size_t paths, double power, double gain, double strongestPower,
                         double strongestToa, double firstToa, double meanDelay, double delaySpread,
                         double asa, double asd, double zsa, double zsd, double kFactor,
                         int lineOfSight) {
    return {paths, power, gain, strongestPower, strongestToa, firstToa, meanDelay, delaySpread, asa,
            asd,   zsa,   zsd,  kFactor,        lineOfSight};
}

}  // namespace

// Expected values by hand; the realistic set by numpy's plain formulas (float64), the values
// written down here.
TEST(ChannelStatistics, HandCases) {
    const auto read = InteractionStrings::Read;
    const auto missing = InteractionStrings::Missing;
    const StatisticsCase cases[] = {
        // Equal powers 10 ns apart: mean halfway, sigma = 5 ns; the tie goes to the first; K = 1.
        {"equal pair 10 ns apart",
         {path(1e-3, 100e-9, 40, 80, -20, 95), path(1e-3, 110e-9, 40, 80, -20, 95)},
         0.5,
         read,
         expect(2, 2e-3, 4e-3, 1e-3, 100e-9, 100e-9, 105e-9, 5e-9, 0, 0, 0, 0, 1.0, 0)},
        // Each angle at +-theta about its own centre: sigma = sqrt(-2 ln cos theta), with theta
        // 30 (asa), 10 (asd), 5 (zsa) and 20 (zsd) degrees.
        {"equal pair at +-theta",
         {path(2.0, 1e-6, 30, 95, 10, 110), path(2.0, 1e-6, -30, 85, -10, 70)},
         kNaN,
         read,
         expect(2, 4.0, kNaN, 2.0, 1e-6, 1e-6, 1e-6, 0, 0.5363600213026515, 0.1749790356927698,
                0.08732193870355892, 0.3527108060661009, 1.0, 0)},
        // 4 W at 0 and 1 W at 10 ns: mean 2 ns, sigma sqrt((4 * 4 + 64) / 5) = 4 ns, K = 4.
        {"unequal pair",
         {path(4.0, 0.0), path(1.0, 10e-9)},
         2.0,
         missing,
         expect(2, 5.0, 2.5, 4.0, 0.0, 0.0, 2e-9, 4e-9, 0, 0, 0, 0, 4.0, -1)},
        // 1, 3, 3 W at 1, 2, 3 us: the first of the two 3 W paths; mean 16/7 us, sigma
        // sqrt(24) / 7 us, K = 3 / 4.
        {"tie for the strongest",
         {path(1.0, 1e-6), path(3.0, 2e-6), path(3.0, 3e-6)},
         1.0,
         read,
         expect(3, 7.0, 7.0, 3.0, 2e-6, 1e-6, 16e-6 / 7, 6.99854212223765e-07, 0, 0, 0, 0, 0.75,
                0)},
        // 179 and -179 degrees are 2 degrees apart: sqrt(-2 ln cos 1 degree).
        {"azimuth wrap",
         {path(1.0, 0.0, 179, 90, -179, 90), path(1.0, 0.0, -179, 90, 179, 90)},
         1.0,
         read,
         expect(2, 2.0, 2.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.017453735598387997, 0.017453735598387997, 0,
                0, 1.0, 0)},
        {"one path",
         {direct(path(1e-9, 1.5e-6, 33, 71, -150, 99))},
         2.0,
         read,
         expect(1, 1e-9, 5e-10, 1e-9, 1.5e-6, 1.5e-6, 1.5e-6, 0, 0, 0, 0, 0, kInf, 1)},
        // Zero, infinite and NaN powers count in `paths` (and the line of sight) only: the 1 ns
        // arrival is not the first, the infinite power not the strongest.
        {"zero, infinite and NaN powers",
         {direct(path(0.0, 1e-9, 90)), path(2e-3, 100e-9), path(kInf, 50e-9, -90),
          path(kNaN, 10e-9, 180), path(1e-3, 100e-9)},
         1e-3,
         read,
         expect(5, 3e-3, 3.0, 2e-3, 100e-9, 100e-9, 100e-9, 0, 0, 0, 0, 0, 2.0, 1)},
        {"only zero powers",
         {path(0.0, 1e-9), path(0.0, 2e-9)},
         1.0,
         read,
         expect(2, 0.0, 0.0, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 0)},
        {"no path",
         {},
         1.0,
         missing,
         expect(0, 0.0, 0.0, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, -1)},
        {"realistic set (numpy)",
         {path(2e-9, 1.2e-6, 10, 80, -100, 92), path(5e-10, 1.25e-6, 40, 85, -90, 88),
          path(1e-9, 1.31e-6, -20, 95, -120, 91), path(2.5e-10, 1.5e-6, 170, 70, 60, 100)},
         0.5,
         read,
         expect(4, 3.75e-09, 7.5e-09, 2e-9, 1.2e-6, 1.2e-6, 1.256e-06, 8.014985963805554e-08,
                0.633337415749543, 0.5622850454051165, 0.12831970818265506, 0.044805367018375265,
                8.0 / 7.0, 0)},
    };
    for (const StatisticsCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectStatistics(channelStatistics(c.paths, c.inputPower, c.interactions), c.expected);
    }
}

TEST(ChannelStatistics, OnePathSpreadsAreExactlyZero) {
    // Not merely small: sums of one term divided by it again round.
    for (const double power : {1e-13, 0.3, 7.0}) {
        const ChannelPath one = path(power, 1.2345678e-6, 123.4, 37.7, -98.6, 141.3);
        const ChannelStatistics s = channelStatistics({&one, 1}, 1.0, InteractionStrings::Read);
        EXPECT_EQ(s.delaySpread, 0.0);
        EXPECT_EQ(s.meanDelay, one.timeOfArrival);
        EXPECT_EQ(s.arrivalAzimuthSpread, 0.0);
        EXPECT_EQ(s.departureAzimuthSpread, 0.0);
        EXPECT_EQ(s.arrivalZenithSpread, 0.0);
        EXPECT_EQ(s.departureZenithSpread, 0.0);
        EXPECT_EQ(s.kFactor, kInf);
    }
}

TEST(ChannelStatistics, SpreadsNearZeroKeepTheirPrecision) {
    // Two equal paths at +-1e-7 rad: sqrt(-2 ln cos t) = t sqrt(1 + t^2 / 6 + ...) = 1e-7 to far
    // below 1e-12. 1 - |S| / P formed directly is 5e-15 and keeps only two digits of it.
    ChannelPath a = path(1.0, 0.0);
    ChannelPath b = a;
    a.aoaPhi = 1e-7;
    b.aoaPhi = -1e-7;
    const ChannelPath pair[] = {a, b};
    EXPECT_NEAR(angularSpread(pair, &ChannelPath::aoaPhi), 1e-7, 1e-19);
    // Many paths at one angle and one time: no spread at all, not rounding noise (which would
    // be 1e-8 rad, or NaN once |S| / P rounds above 1).
    std::vector<ChannelPath> same(10, path(0.1, 3.3e-6, 57.3, 12.9, -33.3, 160.1));
    const ChannelStatistics s = channelStatistics(same, 1.0, InteractionStrings::Read);
    EXPECT_EQ(s.delaySpread, 0.0);
    EXPECT_NEAR(s.arrivalAzimuthSpread, 0.0, 1e-15);
    EXPECT_NEAR(s.departureZenithSpread, 0.0, 1e-15);
    EXPECT_NEAR(s.kFactor, 1.0 / 9.0, 1e-15);
}

TEST(ChannelStatistics, LineOfSightIsTheExactInteractionString) {
    EXPECT_TRUE(isLineOfSight("Tx-Rx"));
    for (const char* other : {"Tx-R-Rx", "tx-rx", "Tx-Rx ", "", "Tx-D-Rx"}) {
        EXPECT_FALSE(isLineOfSight(other)) << other;
    }
}

TEST(Units, DecibelsAndDegrees) {
    EXPECT_NEAR(wattsToDbm(2e-3), 3.0102999566398125, 1e-14);
    EXPECT_EQ(wattsToDbm(1.0), 30.0);
    EXPECT_EQ(wattsToDbm(0.0), -kInf);
    EXPECT_TRUE(std::isnan(wattsToDbm(kNaN)));
    EXPECT_NEAR(ratioToDb(4.0), 6.020599913279624, 1e-14);
    EXPECT_EQ(ratioToDb(kInf), kInf);
    EXPECT_EQ(ratioToDb(0.0), -kInf);
    EXPECT_EQ(radiansToDegrees(3.14159265358979323846), 180.0);
    EXPECT_EQ(radiansToDegrees(-0.5 * 3.14159265358979323846), -90.0);
}
