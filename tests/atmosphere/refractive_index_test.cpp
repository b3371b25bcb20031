/*
 * Checks the complex refractive index of air against reference values, from frequency in Hz,
 * pressure in hPa, temperature in degrees Celsius and relative humidity in percent. The pieces it
 * is built from are tested on their own as well: moistAir splits the pressure into dry air and
 * vapour, and the refractivity and oxygen sum work on that result. The line functions take GHz,
 * unlike the index itself. Absorption shows as a negative imaginary part of the index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <rayfold/atmosphere/AtmosphericRefractiveIndex.h>
#include <rayfold/atmosphere/LineTables.h>

using namespace tarvix::atmosphere;

namespace {

constexpr double SEA_LEVEL = 1013.25;  // hPa

}  // namespace

// One set of inputs with the expected index. The parts need their own tolerances, because the
// imaginary part is smaller by orders of magnitude: 5e-9 would hide an error of a tenth in
// -4.175e-8.
struct IndexCase {
    double frequencyHz;
    double pressure;
    double temperature;
    double humidity;
    double real;
    double imag;
    double realTolerance;
    double imagTolerance;
};

TEST(RefractiveIndex, ReferenceAtmospheres) {
    const IndexCase cases[] = {
        // Oxygen band at sea level: about 15 dB/km.
        {60e9, SEA_LEVEL, 15.0, 0.0, 1.00027289, -1.3735e-6, 5e-9, 5e-11},
        // Water line at 50 % humidity: about 0.169 dB/km.
        {22.235e9, SEA_LEVEL, 15.0, 50.0, 1.00031125, -4.175e-8, 5e-9, 5e-12},
    };
    for (const IndexCase& c : cases) {
        const auto n =
            atmosphericRefractiveIndex(c.frequencyHz, c.pressure, c.temperature, c.humidity);
        EXPECT_NEAR(n.real(), c.real, c.realTolerance) << c.frequencyHz;
        EXPECT_NEAR(n.imag(), c.imag, c.imagTolerance) << c.frequencyHz;
    }
}

TEST(RefractiveIndex, AbsorptionInDecibelsPerKilometre) {
    // 0.1820 f n'' dB/km with f in GHz.
    const auto oxygen = atmosphericRefractiveIndex(60e9, SEA_LEVEL, 15.0, 0.0);
    // The refractivity is the index less 1 in parts per million, hence 1e6 in the factor, and the
    // minus turns the negative imaginary part into a positive loss: 0.1820e6 * 60 * 1.3735e-6 is
    // 15.0 dB/km.
    EXPECT_NEAR(-0.1820e6 * 60.0 * oxygen.imag(), 15.0, 0.05);
    const auto water = atmosphericRefractiveIndex(22.235e9, SEA_LEVEL, 15.0, 50.0);
    EXPECT_NEAR(-0.1820e6 * 22.235 * water.imag(), 0.169, 0.001);
}

TEST(MoistAir, VapourPressureAndNonDispersiveRefractivity) {
    const MoistAir dry = moistAir(SEA_LEVEL, 15.0, 0.0);
    EXPECT_EQ(dry.vapourPressure, 0.0);
    EXPECT_EQ(dry.dryPressure, SEA_LEVEL);
    // theta is 300 K over the temperature in kelvin: 15 degrees are 288.15 K, which gives about
    // 1.0411.
    EXPECT_DOUBLE_EQ(dry.theta, 300.0 / 288.15);
    // In parts per million above 1. The full index at 60 GHz has 272.89, so the
    // frequency-dependent terms take off about 0.12 there.
    EXPECT_NEAR(nonDispersiveRefractivity(dry), 273.013, 5e-4);

    const MoistAir humid = moistAir(SEA_LEVEL, 15.0, 50.0);
    EXPECT_NEAR(humid.vapourPressure, 8.522, 5e-4);
    // The two partial pressures add up to the total: 1013.25 - 8.522 is 1004.728 hPa.
    EXPECT_DOUBLE_EQ(humid.dryPressure, SEA_LEVEL - humid.vapourPressure);
    EXPECT_NEAR(nonDispersiveRefractivity(humid), 311.292, 5e-4);
}

TEST(MoistAir, NegativeHumidityCountsAsDry) {
    // Compared exactly: a negative humidity has to be replaced by zero before it enters any term,
    // not merely have a small effect.
    for (double frequency : {1e9, 22.235e9, 60e9, 325e9}) {
        EXPECT_EQ(atmosphericRefractiveIndex(frequency, SEA_LEVEL, 15.0, -20.0),
                  atmosphericRefractiveIndex(frequency, SEA_LEVEL, 15.0, 0.0));
    }
    EXPECT_EQ(moistAir(SEA_LEVEL, 15.0, -5.0).vapourPressure, 0.0);
}

struct SaturationCase {
    double temperature;
    double pressure;  // hPa
    double tolerance;
};

TEST(SaturationVapourPressure, WaterAboveMinusFortyIceAtAndBelow) {
    // The formula changes between -39.9 and -40 degrees: the pressure falls from 0.1914 to 0.1284
    // hPa, far more than a tenth of a degree would cause over one surface. -40 itself already
    // counts as ice.
    const SaturationCase cases[] = {
        {100.0, 1013.246, 1e-9},  // every correction term vanishes at the steam point
        {20.0, 23.37, 0.02},     {0.0, 6.107, 0.005}, {-39.9, 0.1914, 0.002},  // over water
        {-40.0, 0.1284, 0.002},                                                // over ice
        {-60.0, 0.0108, 0.0005},
    };
    for (const SaturationCase& c : cases) {
        EXPECT_NEAR(saturationVapourPressure(c.temperature), c.pressure, c.tolerance)
            << c.temperature;
    }
}

TEST(OxygenSum, NegativeImaginaryPartIsDropped) {
    const MoistAir dry = moistAir(SEA_LEVEL, 15.0, 0.0);
    // In the sum a positive imaginary part means absorption, so the negative one at 200 GHz would
    // stand for gain. At 100 GHz the sign is right and nothing is dropped.
    const auto at200 = oxygenLineSum(200.0, dry);
    EXPECT_NEAR(at200.real(), -6.95e-4, 5e-6);
    EXPECT_NEAR(at200.imag(), -1.26e-6, 5e-9);
    EXPECT_GT(oxygenLineSum(100.0, dry).imag(), 0.0);

    // With the oxygen sum dropped only the Debye and nitrogen terms remain in dry air.
    const double f = 200.0;
    const double theta = dry.theta;
    const double p = dry.dryPressure;
    const double s0 = 6.14e-5 * p * theta * theta;
    const double gamma0 = 5.6e-4 * p * std::pow(theta, 0.8);
    const double debyeReal = -s0 * f / (f * f + gamma0 * gamma0);
    const double debyeImag = s0 * gamma0 / (f * f + gamma0 * gamma0);
    const double nitrogen =
        1.4000684327027283e-12 * p * p * std::pow(theta, 3.5) / (1.0 + 1.93e-5 * std::pow(f, 1.5));
    const auto n = atmosphericRefractiveIndex(200e9, SEA_LEVEL, 15.0, 0.0);
    // The real part of the oxygen sum is dropped along with the imaginary one. Even without the
    // factor f, -6.95e-4 parts per million would shift the index by 7e-10, far beyond the
    // tolerance.
    EXPECT_NEAR(n.real(), 1.0 + (nonDispersiveRefractivity(dry) + f * debyeReal) * 1e-6, 1e-15);
    EXPECT_NEAR(n.imag(), -f * (debyeImag + nitrogen) * 1e-6, 1e-18);
}

TEST(RefractiveIndex, LowFrequencyDryAirIsNearlyNonDispersive) {
    const MoistAir dry = moistAir(SEA_LEVEL, 15.0, 0.0);
    const auto n = atmosphericRefractiveIndex(1e9, SEA_LEVEL, 15.0, 0.0);
    // At 1 GHz the Debye term takes about 0.05 parts per million off the real part, which the
    // tolerance of 0.1 allows.
    EXPECT_NEAR((n.real() - 1.0) * 1e6, nonDispersiveRefractivity(dry), 0.1);
    EXPECT_LT(n.imag(), 0.0);
    EXPECT_GT(n.imag(), -5e-8);  // mostly the Debye term, about 2.9e-8
}

TEST(RefractiveIndex, NonFiniteInputGivesNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Frequency, pressure, temperature and humidity, with one value per row not finite. NaN as
    // humidity must not pass for dry air the way a negative value does.
    const double inputs[][4] = {
        {nan, SEA_LEVEL, 15.0, 0.0},  {inf, SEA_LEVEL, 15.0, 0.0},  {-inf, SEA_LEVEL, 15.0, 0.0},
        {60e9, nan, 15.0, 0.0},       {60e9, inf, 15.0, 0.0},       {60e9, SEA_LEVEL, nan, 0.0},
        {60e9, SEA_LEVEL, -inf, 0.0}, {60e9, SEA_LEVEL, 15.0, nan}, {60e9, SEA_LEVEL, 15.0, inf},
    };
    for (const auto& in : inputs) {
        const auto n = atmosphericRefractiveIndex(in[0], in[1], in[2], in[3]);
        EXPECT_TRUE(std::isnan(n.real()));
        EXPECT_TRUE(std::isnan(n.imag()));
    }
}

TEST(LineTables, KeepTheCoefficientsThisSystemUses) {
    // These stop the test before the rows below are indexed, up to 43 and 34, should a table be
    // shorter.
    ASSERT_EQ(std::size(OXYGEN_LINES), 44u);
    ASSERT_EQ(std::size(WATER_LINES), 35u);
    // Rows where other published copies differ: results must stay reproducible.
    EXPECT_EQ(OXYGEN_LINES[42].f0, 773.839675);
    EXPECT_EQ(OXYGEN_LINES[42].a3, 0.00181);
    EXPECT_EQ(OXYGEN_LINES[43].f0, 834.14533);
    EXPECT_EQ(OXYGEN_LINES[43].a3, 0.00182);
    EXPECT_EQ(WATER_LINES[30].f0, 916.171582);
    EXPECT_EQ(WATER_LINES[30].b1, 0.8341);
    EXPECT_EQ(WATER_LINES[30].b4, 5.0);
    EXPECT_EQ(WATER_LINES[31].f0, 923.118427);
    EXPECT_EQ(WATER_LINES[31].b4, 4.78);
    // The last six oxygen rows have no a5 and a6 terms.
    for (int row = 38; row < 44; ++row) {
        EXPECT_EQ(OXYGEN_LINES[row].a5, 0.0);
        EXPECT_EQ(OXYGEN_LINES[row].a6, 0.0);
    }
    EXPECT_EQ(WATER_LINES[34].f0, 1780.0);
    EXPECT_EQ(WATER_LINES[34].b1, 2230.0);
}
