#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include <rayfold/channel/FrequencyGrid.h>
#include <rayfold/channel/FrequencyResponse.h>
#include <rayfold/channel/FrequencyResponses.h>

using namespace tarvix::channel;
using Complex = std::complex<double>;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kInf = std::numeric_limits<double>::infinity();

ChannelPath path(double power, double phase, double toa, int32_t type) {
    ChannelPath p;
    p.power = power;
    p.phase = phase;
    p.timeOfArrival = toa;
    p.pathType = type;
    return p;
}

// The direct sum in long double, from the definition.
Complex directSum(const std::vector<ChannelPath>& paths, double inputPower, double frequency) {
    std::complex<long double> sum = 0.0L;
    for (const ChannelPath& p : paths) {
        if (p.pathType == 1 || p.pathType == 2 || p.pathType == 4) {
            const long double angle =
                -(p.phase + 2.0L * kPi * (long double)frequency * p.timeOfArrival);
            sum += std::sqrt((long double)p.power / inputPower) *
                   std::complex<long double>(std::cos(angle), std::sin(angle));
        }
    }
    return Complex(double(sum.real()), double(sum.imag()));
}

void expectNear(const std::vector<Complex>& actual, const std::vector<Complex>& expected,
                double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < actual.size(); ++k) {
        EXPECT_LE(std::abs(actual[k] - expected[k]), tolerance)
            << "k = " << k << ": " << actual[k] << " vs " << expected[k];
    }
}

}  // namespace

// 1 W at phase 0 and time 0, 0.25 W at phase pi/2 and 250 ns, P_in 4 W: amplitudes 0.5 and
// 0.25 e^{-j pi/2} = -0.25j, the second turned by e^{-j pi/2} per MHz:
// H(-1 MHz) = 0.5 - 0.25j * j = 0.75, H(0) = 0.5 - 0.25j, H(1 MHz) = 0.5 - 0.25j * -j = 0.25,
// H(2 MHz) = 0.5 + 0.25j. The display path (type 3) is not the channel matrix's, and a path of
// no power adds nothing even at an infinite time.
TEST(FrequencyResponse, HandValuesOnEveryGrid) {
    const std::vector<ChannelPath> paths = {
        path(1.0, 0.0, 0.0, 1),
        path(0.25, kPi / 2, 250e-9, 4),
        path(9.0, 1.0, 100e-9, 3),
        path(0.0, 0.3, kInf, 1),
    };
    const std::vector<Complex> expected = {{0.75, 0.0}, {0.5, -0.25}, {0.25, 0.0}, {0.5, 0.25}};
    const FrequencyGrid grids[] = {
        FrequencyGrid::uniform(-1e6, 1e6, 4),
        FrequencyGrid::list({-1e6, 0.0, 1e6, 2e6}),
    };
    for (const FrequencyGrid& grid : grids) {
        SCOPED_TRACE(grid.isUniform() ? "uniform" : "list");
        expectNear(frequencyResponse(paths, 4.0, grid), expected, 1e-15);
        // Without an input power the channel matrix scales by 1: amplitudes 1 and 0.5.
        const std::vector<Complex> unscaled = {{1.5, 0.0}, {1.0, -0.5}, {0.5, 0.0}, {1.0, 0.5}};
        expectNear(frequencyResponse(paths, std::nan(""), grid), unscaled, 1e-15);
        // Every type: 1.5 e^{-j 1} turned by e^{-j 2 pi f 100 ns}.
        std::vector<Complex> all = expected;
        for (size_t k = 0; k < all.size(); ++k) {
            all[k] += 1.5 * std::polar(1.0, -1.0 - 2 * kPi * grid.at(k) * 100e-9);
        }
        expectNear(frequencyResponse(paths, 4.0, grid, PathTypes::all()), all, 1e-14);
    }
}

TEST(FrequencyResponse, AtZeroIsTheChannelMatrixSum) {
    // sum sqrt(P_n / P_in) e^{-j phi_n}, whatever the times.
    const std::vector<ChannelPath> paths = {
        path(3e-9, 2.5, 1.7e-6, 1), path(1e-10, -4.0, 2.9e-6, 2), path(7e-10, 12.0, 3.3e-6, 4),
        path(2e-9, 0.4, 1.1e-6, 4), path(5e-11, -0.9, 4.4e-6, 1),
    };
    const double inputPower = 0.8;
    Complex sum = 0.0;
    double scale = 0.0;  // the largest |H| can be
    for (const ChannelPath& p : paths) {
        sum += std::sqrt(p.power / inputPower) * Complex(std::cos(p.phase), -std::sin(p.phase));
        scale += std::sqrt(p.power / inputPower);
    }
    const Complex h0 = frequencyResponse(paths, inputPower, FrequencyGrid::list({0.0}))[0];
    EXPECT_LE(std::abs(h0 - sum), 1e-15 * scale);
    // The OFDM grid of odd size has 0 in the middle, reached by two steps of the rotation.
    const auto ofdm = frequencyResponse(paths, inputPower, FrequencyGrid::subcarriers(5, 3e4));
    EXPECT_LE(std::abs(ofdm[2] - sum), 1e-14 * scale);
}

// The rotation over 65,536 steps (re-anchored on the way) against the direct sum in long double,
// on 15 channel matrix paths of many powers, phases and delays (and 4 display paths left out);
// the direct sum of a frequency list on a sample of the same frequencies.
TEST(FrequencyResponse, UniformGridAgreesWithTheDirectSum) {
    std::mt19937_64 random(20260101);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<ChannelPath> paths;
    for (int n = 0; n < 19; ++n) {
        const int32_t types[] = {1, 2, 4, 3};
        const int32_t type = types[n % 4];
        paths.push_back(path(std::pow(10.0, -12.0 + 4.0 * unit(random)),
                             -10.0 + 20.0 * unit(random), 0.2e-6 + 5.8e-6 * unit(random), type));
    }
    const double inputPower = 0.37;
    const FrequencyGrid grid = FrequencyGrid::uniform(-48.7e6 + 0.3, 1487.5, 65536);
    std::vector<Complex> expected(grid.size());
    double largest = 0.0;
    for (size_t k = 0; k < grid.size(); ++k) {
        expected[k] = directSum(paths, inputPower, grid.at(k));
        largest = std::max(largest, std::abs(expected[k]));
    }
    expectNear(frequencyResponse(paths, inputPower, grid), expected, 1e-9 * largest);

    std::vector<double> sample;
    std::vector<Complex> sampleExpected;
    for (size_t k = 5; k < grid.size(); k += 97) {
        sample.push_back(grid.at(k));
        sampleExpected.push_back(expected[k]);
    }
    expectNear(frequencyResponse(paths, inputPower, FrequencyGrid::list(sample)), sampleExpected,
               1e-9 * largest);
}

TEST(FrequencyGrid, SubcarrierOffsets) {
    EXPECT_EQ(subcarrierOffsets(4, 15e3), (std::vector<double>{-30e3, -15e3, 0.0, 15e3}));
    EXPECT_EQ(subcarrierOffsets(3, 15e3), (std::vector<double>{-15e3, 0.0, 15e3}));
    EXPECT_EQ(subcarrierOffsets(1, 15e3), (std::vector<double>{0.0}));
    EXPECT_TRUE(subcarrierOffsets(0, 15e3).empty());
    const FrequencyGrid grid = FrequencyGrid::subcarriers(4, 15e3);
    EXPECT_TRUE(grid.isUniform());
    EXPECT_EQ(grid.step(), 15e3);
    EXPECT_EQ(grid.at(0), -30e3);
    EXPECT_EQ(FrequencyGrid::uniform(2e6, -0.5e6, 3).frequencies(),
              (std::vector<double>{2e6, 1.5e6, 1e6}));
}

TEST(FrequencyResponse, OutputOfTheWrongSizeIsRefused) {
    const std::vector<ChannelPath> paths = {path(1.0, 0.0, 0.0, 1)};
    std::vector<Complex> out(3);
    EXPECT_THROW(frequencyResponse(paths, 1.0, FrequencyGrid::uniform(0.0, 1.0, 4), out),
                 std::invalid_argument);
}

namespace {

// Combination c holds one path of (c + 1)^2 P_in W at 250 ns, every fifth none: over
// f_k = k MHz its response is (c + 1) (-j)^k, or 0.
struct NumberedTable {
    static constexpr size_t kPoints = 37;
    static constexpr size_t kTx = 2;
    static constexpr size_t kRx = 3;
    static constexpr double kInputPower = 0.5;
    std::vector<ChannelPath> paths;
    std::vector<size_t> firstPath{0};

    NumberedTable() {
        for (size_t c = 0; c < kPoints * kTx * kRx; ++c) {
            if (c % 5 != 4) {
                const double amplitude = double(c + 1);
                paths.push_back(path(amplitude * amplitude * kInputPower, 0.0, 250e-9, 1));
            }
            firstPath.push_back(paths.size());
        }
    }
    PathTable table() const { return {paths, firstPath, kPoints, kTx, kRx}; }
    static Complex expected(size_t c, size_t k) {
        static const Complex turns[] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
        return c % 5 == 4 ? 0.0 : double(c + 1) * turns[k % 4];
    }
};

}  // namespace

TEST(FrequencyResponses, LayoutIsPointsTxRxFrequenciesOnAnyThreadCount) {
    const NumberedTable numbered;
    const FrequencyGrid grid = FrequencyGrid::uniform(0.0, 1e6, 6);
    const size_t combinations = NumberedTable::kPoints * NumberedTable::kTx * NumberedTable::kRx;
    for (const unsigned threads : {0u, 1u, 4u, 64u}) {
        SCOPED_TRACE(threads);
        std::vector<Complex> out(combinations * grid.size(), Complex(7.0, 7.0));
        frequencyResponses(numbered.table(), NumberedTable::kInputPower, grid, out, threads);
        for (size_t c = 0; c < combinations; ++c) {
            for (size_t k = 0; k < grid.size(); ++k) {
                const Complex value = out[c * grid.size() + k];
                ASSERT_LE(std::abs(value - NumberedTable::expected(c, k)), 1e-12 * (c + 1))
                    << "c = " << c << ", k = " << k << ": " << value;
            }
        }
    }
}

TEST(FrequencyResponses, InconsistentTablesAreRefusedBeforeAnyWork) {
    const NumberedTable numbered;
    const FrequencyGrid grid = FrequencyGrid::uniform(0.0, 1e6, 2);
    std::vector<Complex> out(numbered.table().combinations() * grid.size(), Complex(7.0, 7.0));
    auto refused = [&](PathTable table, size_t outSize) {
        std::vector<Complex> shorter(out.begin(), out.begin() + outSize);
        EXPECT_THROW(frequencyResponses(table, 1.0, grid, shorter, 2), std::invalid_argument);
        for (const Complex& value : shorter) {
            ASSERT_EQ(value, Complex(7.0, 7.0));
        }
    };
    PathTable table = numbered.table();
    refused(table, out.size() - 1);
    table.points -= 1;  // firstPath one combination per point too long
    refused(table, out.size() - 6 * grid.size());
    std::vector<size_t> decreasing = numbered.firstPath;
    std::swap(decreasing[10], decreasing[11]);
    refused({numbered.paths, decreasing, 37, 2, 3}, out.size());
    std::vector<size_t> past = numbered.firstPath;
    past.back() += 1;
    refused({numbered.paths, past, 37, 2, 3}, out.size());
    refused({numbered.paths, numbered.firstPath, size_t(1) << 40, size_t(1) << 40, 1 << 20},
            out.size());
}
