/*
 * Checks how path result bytes are decoded: the header with its point offsets, a point's path
 * list, and the rows, angle bins and channel matrix made from that list. A test describes a file,
 * turns it into bytes with the writer, opens them as a stream and reads the header first, because
 * the readers need its counts to find their way through the records. They then take a point's
 * offset, or a PathListBlock is loaded once and decoded for many element pairs. Several tests
 * damage the bytes by cutting them, raising counts or moving offsets, and expect a failure instead
 * of values taken from elsewhere.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

#include "support/MemoryStream.h"
#include "writer/PathResultsWriter.h"
#include <rayfold/binary/PathResults.h>

using namespace tarvix;
using binary::PathListBlock;
using binary::PathResultsHeader;
using binary::PathTypeFilter;
using binary::ResultRows;
using rayfold::test::doubleAt;
using rayfold::test::openBytes;
using rayfold::test::prefix;
using writer::ByteWriter;
using writer::PathDescription;
using writer::PathResultsDescription;

namespace {

constexpr double kPi = std::numbers::pi;

// A value that tells path, element pair, instance and field apart.
double tag(size_t path, size_t t, size_t r, size_t i, size_t field) {
    // tag(1, 1, 2, 3, 4) is 10000 + 1000 + 200 + 30 + 4 + 0.5 = 11234.5. Element, instance and
    // field numbers have to stay below 10 to keep a digit of their own. The values are exact in a
    // double, so tests can compare them for equality.
    return 10000.0 * path + 1000.0 * t + 100.0 * r + 10.0 * i + field + 0.5;
}

// Every path of every point filled with tag() values; path ids of type 1, 3, 4 in turn.
PathResultsDescription taggedFile(uint16_t nTx, uint16_t nRx, uint16_t nInst,
                                  std::vector<size_t> pathsPerPoint) {
    PathResultsDescription file;
    file.txElementCount = nTx;
    file.rxElementCount = nRx;
    file.instanceCount = nInst;
    const uint32_t types[] = {1, 3, 4};
    // Runs on across the points, so paths of different points never share an identifier or a tag.
    size_t serial = 0;
    for (size_t count : pathsPerPoint) {
        std::vector<PathDescription> paths;
        for (size_t j = 0; j < count; ++j, ++serial) {
            PathDescription path;
            // Serial 4 takes types[1] = 3 and becomes 0x43: the serial above, the type in the low
            // four bits.
            path.pathId = static_cast<uint32_t>(serial << 4) | types[serial % 3];
            // Close to the top of the 32-bit range, so that reading it as a signed number would
            // give a negative value.
            path.sourceId = 0xFFFFFF00u + static_cast<uint32_t>(serial);
            for (size_t t = 0; t < nTx; ++t) {
                for (size_t r = 0; r < nRx; ++r) {
                    // Angles belong to an element pair and not to an instance, so their tags carry
                    // 9 in the instance digit, a number the instance loops in these tests do not
                    // reach.
                    writer::PathElementValues element{tag(serial, t, r, 9, 0),
                                                      tag(serial, t, r, 9, 1),
                                                      tag(serial, t, r, 9, 2),
                                                      tag(serial, t, r, 9, 3),
                                                      {}};
                    for (size_t i = 0; i < nInst; ++i) {
                        element.instances.push_back({tag(serial, t, r, i, 4),
                                                     tag(serial, t, r, i, 5),
                                                     tag(serial, t, r, i, 6)});
                    }
                    path.elements.push_back(element);
                }
            }
            paths.push_back(path);
        }
        file.points.push_back(paths);
    }
    return file;
}

// One path of one element pair and one instance.
PathDescription simplePath(uint32_t pathId, double angle, double power, double phase) {
    PathDescription path;
    path.pathId = pathId;
    // The four angles are one apart, so a result's value tells which of them was used.
    path.elements.push_back({angle, angle + 1, angle + 2, angle + 3, {{power, phase, 1e-6}}});
    return path;
}

// Leaves the element and instance counts at the description's defaults of 1, which match what
// simplePath supplies.
PathResultsDescription onePointFile(std::vector<PathDescription> paths) {
    PathResultsDescription file;
    file.points.push_back(std::move(paths));
    return file;
}

}  // namespace

TEST(PathResults, RecordGeometryMatchesHandComputedOffsets) {
    // nTx 2, nRx 3, nInst 4: records of 8 + 6 * 128 = 776 bytes.
    const auto file = taggedFile(2, 3, 4, {2});
    const auto bytes = writer::pathResultsBytes(file);
    // Preamble 9 + 1 + 2 + 21 + 2, fixed fields 22, reserved 7, one offset, trailer.
    const size_t listAt = 35 + 22 + 7 + 8 + 8;
    // The list is a 4-byte path count followed by its records, with nothing after the last one.
    ASSERT_EQ(bytes.size(), listAt + 4 + 2 * 776);
    // Triple of (1, 2, 3) at record offset 752, in the second record.
    EXPECT_EQ(doubleAt(bytes, listAt + 4 + 776 + 752), tag(1, 1, 2, 3, 4));
    // Pair (1, 2) is number 1 x 3 + 2 = 5, so the triple starts at 8 + 5 x 128 + 32 + 3 x 24 =
    // 752: identifiers, five whole pairs, this pair's four angles, three earlier instances. 16
    // bytes further on is the third value, the time of arrival.
    EXPECT_EQ(doubleAt(bytes, listAt + 4 + 776 + 752 + 16), tag(1, 1, 2, 3, 6));

    auto stream = openBytes(bytes, "geometry");
    const PathResultsHeader header = binary::readPathResultsHeader(*stream);
    EXPECT_FALSE(header.truncated);
    EXPECT_EQ(header.kindName, "PointToSetPathResults");
    EXPECT_EQ(header.recordBytes(), 776u);
    ASSERT_EQ(header.pointOffsets.values(), std::vector<uint64_t>{listAt});

    ResultRows rows;
    // The last element pair and the last instance, so an error in any stride moves the read to a
    // wrong value.
    ASSERT_TRUE(binary::readCirRows(header, *stream, listAt, 1, 2, 3, {}, rows));
    ASSERT_EQ(rows.rowCount(), 2u);
    const auto cir = binary::cirRowAt(rows, 1);
    EXPECT_EQ(cir.pathId, double(file.points[0][1].pathId));
    EXPECT_EQ(cir.sourceId, double(0xFFFFFF01u));
    EXPECT_EQ(cir.power, tag(1, 1, 2, 3, 4));
    EXPECT_EQ(cir.phase, tag(1, 1, 2, 3, 5));
    EXPECT_EQ(cir.timeOfArrival, tag(1, 1, 2, 3, 6));
}

TEST(PathResults, EveryElementPairAndInstanceDecodesFromOneBlock) {
    const uint16_t nTx = 2, nRx = 3, nInst = 4;
    const auto file = taggedFile(nTx, nRx, nInst, {3});
    auto stream = openBytes(writer::pathResultsBytes(file), "every_pair");
    const PathResultsHeader header = binary::readPathResultsHeader(*stream);
    PathListBlock block;
    // Reads the list once. The 24 combinations below are decoded from the block without the
    // stream.
    ASSERT_TRUE(block.load(*stream, header, header.pointOffsets[0]));
    // The block remembers the offset it was loaded from, which lets a caller see that it already
    // holds a given list.
    EXPECT_TRUE(block.loadedFrom(header.pointOffsets[0]));
    ResultRows cir, angles;
    for (uint16_t t = 0; t < nTx; ++t) {
        for (uint16_t r = 0; r < nRx; ++r) {
            for (uint16_t i = 0; i < nInst; ++i) {
                ASSERT_TRUE(binary::decodeCirRows(block, t, r, i, {}, cir));
                ASSERT_TRUE(binary::decodeAngleRows(block, t, r, i, {}, angles));
                ASSERT_EQ(cir.rowCount(), 3u);
                ASSERT_EQ(angles.rowCount(), 3u);
                for (size_t j = 0; j < 3; ++j) {
                    const auto c = binary::cirRowAt(cir, j);
                    const auto a = binary::angleRowAt(angles, j);
                    EXPECT_EQ(c.power, tag(j, t, r, i, 4));
                    EXPECT_EQ(c.phase, tag(j, t, r, i, 5));
                    EXPECT_EQ(c.timeOfArrival, tag(j, t, r, i, 6));
                    EXPECT_EQ(a.pathId, c.pathId);
                    // The angles are the same for each instance of a pair, which the 9 in the tag
                    // says, while the power further down follows the instance.
                    EXPECT_EQ(a.aoaPhi, tag(j, t, r, 9, 0));
                    EXPECT_EQ(a.aoaTheta, tag(j, t, r, 9, 1));
                    EXPECT_EQ(a.aodPhi, tag(j, t, r, 9, 2));
                    EXPECT_EQ(a.aodTheta, tag(j, t, r, 9, 3));
                    EXPECT_EQ(a.power, tag(j, t, r, i, 4));
                }
            }
        }
    }
}

TEST(PathResults, FilterAcceptance) {
    struct Case {
        uint32_t pathId;
        PathTypeFilter filter;
        bool accepted;
    };
    // The type is the identifier's low four bits, so 0x13 has type 3 and 0x10 type 0. An empty
    // filter accepts everything, and so does one that contains 16. Filter values are not cut to
    // four bits: 17 does not match type 1, nor does -1 match anything.
    const Case cases[] = {
        {0x13, {}, true},          {0x13, {3, 1, 4}, true},
        {0x13, {1, 4}, false},     {0x13, {1, 16}, true},
        {0x10, {16}, true},        {0x10, {0}, true},
        {0xFFFFFFFFu, {15}, true}, {0xFFFFFFFFu, {7, 6, 5, 4, 3, 2, 1}, false},
        {0x01, {17}, false},       {0x01, {-1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(binary::acceptsPathType(c.pathId, c.filter), c.accepted)
            << std::hex << c.pathId << " filter size " << c.filter.size();
    }
}

TEST(PathResults, FilterKeepsAcceptedPathsInFileOrder) {
    // Types 1, 3, 4, 1, 3, 4.
    const auto file = taggedFile(1, 1, 1, {6});
    auto stream = openBytes(writer::pathResultsBytes(file), "filter");
    const auto header = binary::readPathResultsHeader(*stream);
    ResultRows rows;
    // The filter names diffuse before specular, yet the rows keep the file's order 0, 2, 3, 5: a
    // filter is a set, not a sequence.
    ASSERT_TRUE(binary::readCirRows(header, *stream, header.pointOffsets[0], 0, 0, 0,
                                    {binary::DiffuseScatteringPath, binary::SpecularPath}, rows));
    std::vector<double> powers;
    for (size_t k = 0; k < rows.rowCount(); ++k) {
        powers.push_back(binary::cirRowAt(rows, k).power);
    }
    EXPECT_EQ(powers, (std::vector<double>{tag(0, 0, 0, 0, 4), tag(2, 0, 0, 0, 4),
                                           tag(3, 0, 0, 0, 4), tag(5, 0, 0, 0, 4)}));

    // A filter that no path passes is a success without rows, not a failure.
    ASSERT_TRUE(binary::readAngleRows(header, *stream, header.pointOffsets[0], 0, 0, 0,
                                      {binary::TimeBinPath}, rows));
    EXPECT_EQ(rows.rowCount(), 0u);
    ASSERT_TRUE(binary::readChannelMatrix(header, *stream, header.pointOffsets[0], 0,
                                          {binary::TimeBinPath}, rows));
    // The matrix keeps its full size when no path is accepted. The conjugate gives a negative zero
    // for the imaginary part, but -0.0 equals 0.0, so the comparison holds for either sign.
    EXPECT_EQ(rows.values, (std::vector<double>{0.0, -0.0}));
}

TEST(PathResults, ChannelMatrixIsConjugatedCoherentSumScaledByInputPower) {
    // nTx 2, nRx 2, nInst 2; instance 1 carries the values, instance 0 decoys.
    PathResultsDescription file;
    file.txElementCount = 2;
    file.rxElementCount = 2;
    file.instanceCount = 2;
    // Instance 0 gets power 100, so reading the wrong instance would put amplitudes of 10 into the
    // sums.
    auto element = [](double power, double phase) {
        return writer::PathElementValues{0, 0, 0, 0, {{100, 1, 0}, {power, phase, 0}}};
    };
    // The elements follow the order (0,0), (0,1), (1,0), (1,1). Amplitudes are square roots of the
    // powers, so they contribute 2, j, -3 and 0.
    PathDescription a{
        0x01, 7, {element(4, 0), element(1, kPi / 2), element(9, kPi), element(0, 0)}};
    // Also of type 1, with another serial. It adds 1 to (0,0) and -2j to (1,1).
    PathDescription b{0x21, 8, {element(1, 0), element(0, 0), element(0, 0), element(4, -kPi / 2)}};
    PathDescription rejected{
        0x05, 9, {element(50, 0), element(50, 0), element(50, 0), element(50, 0)}};
    // The rejected path of type 5 stands between the two accepted ones, so skipping it has to land
    // exactly on the next record.
    file.points.push_back({a, rejected, b});
    auto stream = openBytes(writer::pathResultsBytes(file), "channel");
    auto header = binary::readPathResultsHeader(*stream);

    struct Case {
        std::map<uint16_t, double> inputPower;
        double scale;
    };
    // An entry for another instance leaves the sums unscaled; 4 W halves them.
    const Case cases[] = {{{}, 1.0}, {{{0, 4.0}}, 1.0}, {{{1, 4.0}}, 0.5}};
    for (const Case& c : cases) {
        // The table is keyed by instance and set on the header here, so one stream serves all
        // three cases.
        header.inputPowerTable = c.inputPower;
        ResultRows rows;
        ASSERT_TRUE(
            binary::readChannelMatrix(header, *stream, header.pointOffsets[0], 1, {1}, rows));
        ASSERT_EQ(rows.width, 4u);
        ASSERT_EQ(rows.rowCount(), 2u);
        // (0,0): 2 + 1; (0,1): j; (1,0): -3; (1,1): -2j. Imaginary parts negated.
        const double expected[] = {3, 0, 0, -1, -3, 0, 0, 2};
        // The values lie flat, two rows of four: real and imaginary part for receiver element 0,
        // then for element 1.
        for (size_t k = 0; k < 8; ++k) {
            EXPECT_NEAR(rows.values[k], expected[k] * c.scale, 1e-12) << k;
        }
    }
}

TEST(PathResults, AngleBinsSumCoherentlyPerKey) {
    const double phase = 0.3;
    // An angle becomes the key a x 1e7 + 0.5, truncated. 0.25 and 0.25 + 3e-8 both give 2500000,
    // and 0.25 + 6e-8 gives 2500001, so the last one starts a bin of its own.
    auto file = onePointFile({
        simplePath(0x01, 0.25, 1, phase), simplePath(0x01, 0.1, 2, 0),
        simplePath(0x01, 0.25 + 3e-8, 1, phase),                     // same key at 1e-7 resolution
        simplePath(0x01, 0.7, 1, 0), simplePath(0x01, 0.7, 1, kPi),  // antiphase
        simplePath(0x01, 0.25 + 6e-8, 1, 0),
        simplePath(0x05, 0.4, 1, 0),  // rejected by the filter below
    });
    auto stream = openBytes(writer::pathResultsBytes(file), "bins");
    const auto header = binary::readPathResultsHeader(*stream);
    ResultRows rows;
    // The first filter value makes the bins use the arrival angle, and the 1 lets the type 1 paths
    // in. The true selects phi instead of theta.
    ASSERT_TRUE(binary::readAngleBins(header, *stream, header.pointOffsets[0], 0, 0, 0,
                                      {binary::ArrivalAngleBinPath, 1}, true, rows));
    ASSERT_EQ(rows.width, 7u);
    ASSERT_EQ(rows.rowCount(), 4u);
    // Bins come in ascending key order, not in file order. Two equal paths in phase double the
    // amplitude and give power 4, while the antiphase pair gives 0 but keeps its bin. Unused
    // angles read 0 for phi and 90 for theta.
    const double expected[4][7] = {
        {0, 0, 0.1, 90, 0, 90, 2},
        {0, 0, 0.25, 90, 0, 90, 4},
        {0, 0, 0.2500001, 90, 0, 90, 1},
        {0, 0, 0.7, 90, 0, 90, 0},
    };
    for (size_t k = 0; k < 4; ++k) {
        for (size_t v = 0; v < 7; ++v) {
            EXPECT_NEAR(rows.row(k)[v], expected[k][v], 1e-12) << k << "," << v;
        }
    }
}

TEST(PathResults, AngleBinsGroupTheAngleChosenByFilterAndUsePhi) {
    // simplePath angles: aoaPhi a, aoaTheta a + 1, aodPhi a + 2, aodTheta a + 3.
    auto file = onePointFile({simplePath(0x06, 0.5, 1, 0)});
    auto stream = openBytes(writer::pathResultsBytes(file), "bin_angle");
    const auto header = binary::readPathResultsHeader(*stream);
    struct Case {
        PathTypeFilter filter;
        bool usePhi;
        size_t slot;
        double angle;
    };
    // The first filter value decides: 6 groups by arrival, while 7, 16 or an empty filter group by
    // departure, even if 6 comes later in the list. The path has type 6, so each filter also has
    // to admit that type.
    const Case cases[] = {
        {{6}, true, 2, 0.5},     {{6}, false, 3, 1.5}, {{7, 6}, true, 4, 2.5},
        {{7, 6}, false, 5, 3.5}, {{}, true, 4, 2.5},   {{16, 6}, false, 5, 3.5},
    };
    for (const Case& c : cases) {
        ResultRows rows;
        ASSERT_TRUE(binary::readAngleBins(header, *stream, header.pointOffsets[0], 0, 0, 0,
                                          c.filter, c.usePhi, rows));
        ASSERT_EQ(rows.rowCount(), 1u);
        // The row of a bin with no angle filled in: zero identifiers, phi 0 and theta 90 for both
        // directions, and power 1. The slot under test then replaces one of the angles.
        std::vector<double> expected{0, 0, 0, 90, 0, 90, 1};
        expected[c.slot] = c.angle;
        EXPECT_EQ(std::vector<double>(rows.row(0), rows.row(0) + 7), expected) << "slot " << c.slot;
    }
}

TEST(PathResults, NegativeAngleBinKeysWrapToTheLow32Bits) {
    // -0.5 * 1e7 + 0.5 truncates to -4999999; its low 32 bits are 2^32 - 4999999.
    auto file = onePointFile({simplePath(0x06, -0.5, 1, 0), simplePath(0x06, 0.5, 1, 0)});
    auto stream = openBytes(writer::pathResultsBytes(file), "bin_negative");
    const auto header = binary::readPathResultsHeader(*stream);
    ResultRows rows;
    ASSERT_TRUE(
        binary::readAngleBins(header, *stream, header.pointOffsets[0], 0, 0, 0, {6}, true, rows));
    ASSERT_EQ(rows.rowCount(), 2u);
    // Keys are ordered as unsigned numbers, so 0.5 with key 5000000 comes before the wrapped key
    // 4289967297.
    EXPECT_EQ(binary::angleRowAt(rows, 0).aoaPhi, 0.5);
    EXPECT_EQ(binary::angleRowAt(rows, 1).aoaPhi, 4289967297.0 / 1e7);
}

TEST(PathResults, AngleBinsOfNonFiniteAnglesStayDefined) {
    // 1e300 x 1e7 is still a finite double but far outside 64 bits, and a NaN has no integer value
    // at all. C++ leaves such a conversion undefined, so it must not be attempted.
    auto file = onePointFile({simplePath(0x06, std::nan(""), 1, 0), simplePath(0x06, 1e300, 1, 0),
                              simplePath(0x06, -1e300, 1, 0)});
    auto stream = openBytes(writer::pathResultsBytes(file), "bin_nan");
    const auto header = binary::readPathResultsHeader(*stream);
    ResultRows rows;
    ASSERT_TRUE(
        binary::readAngleBins(header, *stream, header.pointOffsets[0], 0, 0, 0, {6}, true, rows));
    // No 64-bit value: all three take key 0 and sum in phase.
    ASSERT_EQ(rows.rowCount(), 1u);
    EXPECT_EQ(binary::angleRowAt(rows, 0).aoaPhi, 0.0);
    // Three amplitudes of 1 in phase add to 3, and the power is its square.
    EXPECT_NEAR(binary::angleRowAt(rows, 0).power, 9.0, 1e-12);
}

TEST(PathResults, EmptyPathListGivesEmptyResults) {
    auto file = taggedFile(2, 2, 2, {0});
    auto stream = openBytes(writer::pathResultsBytes(file), "empty_list");
    const auto header = binary::readPathResultsHeader(*stream);
    const uint64_t at = header.pointOffsets[0];
    ResultRows rows;
    // 1 is the last valid index on each side, so these queries pass the range checks and get as
    // far as the path count of 0.
    EXPECT_TRUE(binary::readCirRows(header, *stream, at, 1, 1, 1, {}, rows));
    EXPECT_EQ(rows.rowCount(), 0u);
    EXPECT_TRUE(binary::readAngleRows(header, *stream, at, 1, 1, 1, {}, rows));
    EXPECT_EQ(rows.rowCount(), 0u);
    EXPECT_TRUE(binary::readAngleBins(header, *stream, at, 1, 1, 1, {}, false, rows));
    EXPECT_EQ(rows.rowCount(), 0u);
    EXPECT_TRUE(binary::readChannelMatrix(header, *stream, at, 1, {}, rows));
    // 2 x 2 element pairs with two values each. Without paths the rows vanish, but the matrix
    // stays as eight zeros.
    EXPECT_EQ(rows.values, std::vector<double>(8, 0.0));
}

TEST(PathResults, LegacyHeaders) {
    struct Case {
        uint16_t kind;
        std::string name;
    };
    // The legacy name for kind 9 ends without an s, while the current header spells
    // ManyToPointPathResults. Both spellings are expected as they stand.
    const Case cases[] = {
        {1, "PointToSetPathResults"},
        {8, "MonostaticPathResults"},
        {9, "ManyToPointPathResult"},
    };
    for (const Case& c : cases) {
        // Built by hand: preamble 4, fixed fields 22, reserved 6, one offset, trailer.
        writer::ByteWriter out;
        // The legacy preamble is just the kind and the version, two bytes each, without a name in
        // text.
        out.u16(c.kind).u16(3);
        // Three identifiers, the first and last point, then the transmitter, receiver and instance
        // counts: 2 + 4 + 2 + 4 + 4 + 2 + 2 + 2 = 22 bytes.
        out.u16(0x1111).u32(0x22222222).u16(0x3333).u32(7).u32(7).u16(1).u16(1).u16(1);
        out.fill(6, 0xAB);
        // The list starts at 4 + 22 + 6 + 8 + 8 = 48, counting this offset and the trailer as
        // well.
        out.u64(48).u64(0x0123456789ABCDEFull);
        // The path count, the path and source identifiers, and four angles. The triple of power,
        // phase and time follows.
        out.u32(1).u32(0x14).u32(99).f64(0.1).f64(0.2).f64(0.3).f64(0.4);
        out.f64(5.0).f64(6.0).f64(7.0);

        auto stream = openBytes(out.bytes(), "legacy" + std::to_string(c.kind));
        ::testing::internal::CaptureStdout();
        const auto header = binary::readPathResultsHeader(*stream);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Legacy paths file...\n");
        EXPECT_EQ(header.kindName, c.name);
        EXPECT_EQ(header.version, 3);
        EXPECT_EQ(header.ident1, 0x1111);
        EXPECT_EQ(header.ident2, 0x22222222u);
        EXPECT_EQ(header.ident3, 0x3333);
        EXPECT_EQ(header.firstPoint, 7u);
        EXPECT_EQ(header.lastPoint, 7u);
        EXPECT_EQ(header.pointOffsets.values(), std::vector<uint64_t>{48});
        EXPECT_EQ(header.trailer, 0x0123456789ABCDEFull);
        EXPECT_FALSE(header.truncated);

        ResultRows rows;
        ASSERT_TRUE(binary::readCirRows(header, *stream, 48, 0, 0, 0, {}, rows));
        ASSERT_EQ(rows.rowCount(), 1u);
        EXPECT_EQ(std::vector<double>(rows.row(0), rows.row(0) + 5),
                  (std::vector<double>{0x14, 99, 5.0, 6.0, 7.0}));

        // The writer's legacy form matches the hand-built bytes.
        PathResultsDescription file;
        file.form = writer::PreambleForm::Legacy;
        file.kindCode = c.kind;
        file.version = 3;
        file.ident1 = 0x1111;
        file.ident2 = 0x22222222;
        file.ident3 = 0x3333;
        file.firstPoint = 7;
        file.reservedByte = 0xAB;
        file.trailer = 0x0123456789ABCDEFull;
        // The last point is not set: the writer works it out from the first point and the number
        // of points, which gives the 7 written by hand above.
        file.points.push_back({{0x14, 99, {{0.1, 0.2, 0.3, 0.4, {{5.0, 6.0, 7.0}}}}}});
        // Ties the writer to bytes that were not made by it, so a mistake shared by the writer and
        // the reader would not go unseen in this form.
        EXPECT_EQ(writer::pathResultsBytes(file), out.bytes());
    }
}

TEST(PathResults, CurrentHeaderPrintsNothingAndSkipsSevenReservedBytes) {
    auto file = taggedFile(1, 1, 1, {1, 2});
    // This kind's name has 22 letters against 21 for PointToSetPathResults, so everything after
    // the preamble shifts by one byte.
    file.kindCode = 9;
    // A fill other than zero, so reserved bytes taken for part of an offset would give a wrong
    // number.
    file.reservedByte = 0xCD;
    file.firstPoint = 10;
    file.ident2 = 0xDEADBEEF;
    file.trailer = 42;
    auto stream = openBytes(writer::pathResultsBytes(file), "current");
    ::testing::internal::CaptureStdout();
    const auto header = binary::readPathResultsHeader(*stream);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(header.kindName, "ManyToPointPathResults");
    EXPECT_EQ(header.version, 1);
    EXPECT_EQ(header.ident2, 0xDEADBEEFu);
    EXPECT_EQ(header.firstPoint, 10u);
    EXPECT_EQ(header.lastPoint, 11u);
    // Preamble 9 + 1 + 2 + 22 + 2, fixed 22, reserved 7, two offsets, trailer.
    const uint64_t first = 36 + 29 + 16 + 8;
    // The first list holds one path: a count of 4 bytes and a record of 8 + 32 + 24 = 64, which
    // puts the second list 68 bytes further on.
    EXPECT_EQ(header.pointOffsets.values(), (std::vector<uint64_t>{first, first + 4 + 64}));
    EXPECT_EQ(header.trailer, 42u);
}

TEST(PathResults, GzipReadsLikePlainInAnyPointOrder) {
    // The second point has no paths, so the order also passes over a list of just its count.
    const auto file = taggedFile(2, 2, 3, {3, 0, 5, 1});
    const auto bytes = writer::pathResultsBytes(file);
    auto plain = openBytes(bytes, "order");
    auto gzip = openBytes(bytes, "order", true);
    const auto plainHeader = binary::readPathResultsHeader(*plain);
    const auto gzipHeader = binary::readPathResultsHeader(*gzip);
    // Offsets count uncompressed bytes, so both files give the same ones and the plain offsets can
    // serve the gzip stream below.
    ASSERT_EQ(gzipHeader.pointOffsets.values(), plainHeader.pointOffsets.values());
    // Descending, then ascending: backward seeks must not disturb the results.
    for (size_t pass = 0; pass < 2; ++pass) {
        for (size_t n = 0; n < 4; ++n) {
            // The points are read 3, 2, 1, 0 and then 0, 1, 2, 3, so point 0 is also read twice
            // running.
            const size_t k = pass == 0 ? 3 - n : n;
            const uint64_t at = plainHeader.pointOffsets[k];
            ResultRows a, b;
            ASSERT_TRUE(binary::readAngleRows(plainHeader, *plain, at, 1, 0, 2, {}, a));
            ASSERT_TRUE(binary::readAngleRows(gzipHeader, *gzip, at, 1, 0, 2, {}, b));
            EXPECT_EQ(a.values, b.values);
            EXPECT_EQ(a.rowCount(), file.points[k].size());
            ASSERT_TRUE(binary::readChannelMatrix(plainHeader, *plain, at, 2, {}, a));
            ASSERT_TRUE(binary::readChannelMatrix(gzipHeader, *gzip, at, 2, {}, b));
            EXPECT_EQ(a.values, b.values);
        }
    }
}

TEST(PathResults, FileCutAnywhereFailsCleanly) {
    for (const auto form : {writer::PreambleForm::Current, writer::PreambleForm::Legacy}) {
        auto file = taggedFile(1, 2, 2, {2, 1});
        file.form = form;
        const auto bytes = writer::pathResultsBytes(file);
        // The fields before the offsets take 35 + 22 + 7 = 64 bytes in the current form and 4 + 22
        // + 6 = 32 in the legacy one. Two offsets and the trailer follow.
        const size_t headerEnd = (form == writer::PreambleForm::Current ? 64 : 32) + 16 + 8;
        // Two element pairs, each with 32 bytes of angles and two instances of 24 bytes: 168 bytes
        // in all.
        const size_t recordBytes = 8 + 2 * (32 + 48);
        const uint64_t listStart[2] = {headerEnd, headerEnd + 4 + 2 * recordBytes};
        const uint64_t listEnd[2] = {listStart[1], bytes.size()};
        ASSERT_EQ(listEnd[1], listStart[1] + 4 + recordBytes);

        ResultRows full[2];
        {
            auto stream = openBytes(bytes, "cut_full");
            ::testing::internal::CaptureStdout();
            const auto header = binary::readPathResultsHeader(*stream);
            ::testing::internal::GetCapturedStdout();
            // Results of the uncut file, to compare with whatever a cut file still yields.
            for (size_t k = 0; k < 2; ++k) {
                ASSERT_TRUE(
                    binary::readCirRows(header, *stream, listStart[k], 0, 1, 1, {}, full[k]));
            }
        }
        // Tries each length from nothing up to one byte short of the whole file.
        for (size_t length = 0; length < bytes.size(); ++length) {
            for (const bool gzip : {false, true}) {
                ::testing::internal::CaptureStdout();
                auto stream = openBytes(prefix(bytes, length), "cut", gzip);
                const auto header = binary::readPathResultsHeader(*stream);
                ::testing::internal::GetCapturedStdout();
                ASSERT_EQ(header.truncated, length < headerEnd) << length;
                for (size_t k = 0; k < 2; ++k) {
                    ResultRows rows;
                    // A list counts as readable once its last byte is there: a cut inside the list
                    // of point 1 leaves point 0 readable.
                    const bool whole = length >= listEnd[k];
                    // The offsets are the computed ones, not the header's, so a list is asked for
                    // even when the cut lies inside the header.
                    ASSERT_EQ(binary::readCirRows(header, *stream, listStart[k], 0, 1, 1, {}, rows),
                              whole)
                        << length << " point " << k << " gzip " << gzip;
                    // A failed read has to leave no rows at all, not the records that came before
                    // the cut.
                    ASSERT_EQ(rows.values, whole ? full[k].values : std::vector<double>{});
                    ASSERT_EQ(binary::readChannelMatrix(header, *stream, listStart[k], 1, {}, rows),
                              whole);
                }
            }
        }
    }
}

// A cut gzip file is refused whole when it is opened: no point of it is read, not even the
// first ones that the remaining data still holds.
TEST(PathResults, CutCompressedDataDoesNotOpen) {
    const auto file = taggedFile(2, 2, 2, std::vector<size_t>(20, 30));
    const auto compressed = writer::gzipBytes(writer::pathResultsBytes(file));
    const auto cut = prefix(compressed, compressed.size() / 2);
    binary::BinaryStream stream;
    stream.openMemory(cut, "cut.p2s");
    EXPECT_FALSE(stream.isOpen());
    // Matches the beginning of the reason and leaves open what follows "after".
    EXPECT_EQ(stream.failureReason().rfind("cut short: gzip data ends inside member 1, after ", 0),
              0u)
        << stream.failureReason();
    // Reading a header from a stream that did not open has to end normally, with an empty header
    // marked as truncated.
    const auto header = binary::readPathResultsHeader(stream);
    EXPECT_TRUE(header.truncated);
    EXPECT_TRUE(header.pointOffsets.empty());
}

TEST(PathResults, CountsBeyondTheDataFailWithoutAllocatingForThem) {
    struct Case {
        uint16_t nTx, nRx, nInst;
        uint32_t count;
    };
    // The first case asks for about 4.3e9 records of 64 bytes. In the last one the product of
    // count and record size does not fit 64 bits, so a check that simply multiplied could wrap to
    // a small number and let the list pass.
    const Case cases[] = {
        {1, 1, 1, 0xFFFFFFFFu},
        {65535, 65535, 65535, 3},            // records of about 6.7e15 bytes
        {65535, 65535, 65535, 0xFFFFFFFFu},  // n x S beyond 64 bits
    };
    for (const Case& c : cases) {
        PathResultsDescription file;
        file.txElementCount = c.nTx;
        file.rxElementCount = c.nRx;
        file.instanceCount = c.nInst;
        file.points.push_back({});
        auto bytes = writer::pathResultsBytes(file);
        // The file's one point has an empty list, so its path count is the last four bytes and can
        // be overwritten in place.
        const size_t countAt = bytes.size() - 4;
        std::memcpy(bytes.data() + countAt, &c.count, 4);
        // Data does follow the count, so the failure has to come from comparing sizes and not from
        // finding the end of the file at once.
        bytes.resize(bytes.size() + 200000, 0x5A);
        for (const bool gzip : {false, true}) {
            auto stream = openBytes(bytes, "hostile_count", gzip);
            const auto header = binary::readPathResultsHeader(*stream);
            ASSERT_EQ(header.pointOffsets.values(), std::vector<uint64_t>{countAt});
            PathListBlock block;
            EXPECT_FALSE(block.load(*stream, header, countAt)) << c.count << " gzip " << gzip;
            // A failed load keeps its offset, so a caller can tell a list that was tried and
            // failed from one that was not loaded.
            EXPECT_TRUE(block.loadedFrom(countAt));
            EXPECT_FALSE(block.complete());
            ResultRows rows;
            EXPECT_FALSE(binary::decodeCirRows(block, 0, 0, 0, {}, rows));
        }
    }
}

TEST(PathResults, EmptyListWithHugeElementCountsBuildsNoMatrix) {
    PathResultsDescription file;
    file.txElementCount = 65535;
    file.rxElementCount = 65535;
    file.points.push_back({});
    auto stream = openBytes(writer::pathResultsBytes(file), "huge_matrix");
    const auto header = binary::readPathResultsHeader(*stream);
    ResultRows rows;
    // Even without paths the zero matrix would need 65535 x 65535 pairs of two doubles, about 69
    // GB. It is refused, unlike the small empty list above that gives eight zeros.
    EXPECT_FALSE(binary::readChannelMatrix(header, *stream, header.pointOffsets[0], 0, {}, rows));
    EXPECT_EQ(rows.rowCount(), 0u);
    // Rows are made per path, so an empty list costs nothing here whatever the element counts.
    // Index 7 is in range.
    EXPECT_TRUE(binary::readCirRows(header, *stream, header.pointOffsets[0], 7, 7, 0, {}, rows));
    EXPECT_EQ(rows.rowCount(), 0u);
}

// A side without elements leaves an empty matrix, whatever the paths and the other side hold.
TEST(PathResults, MatrixOfASideWithoutElementsIsEmpty) {
    for (const auto& [nTx, nRx] : {std::pair<uint16_t, uint16_t>{3, 0}, {0, 3}}) {
        auto stream = openBytes(writer::pathResultsBytes(taggedFile(nTx, nRx, 2, {3})),
                                "empty_side_" + std::to_string(nTx));
        const auto header = binary::readPathResultsHeader(*stream);
        ResultRows rows;
        // A leftover value, so that a success which did not touch the rows would be noticed.
        rows.values = {1.0};
        EXPECT_TRUE(
            binary::readChannelMatrix(header, *stream, header.pointOffsets[0], 1, {}, rows));
        EXPECT_TRUE(rows.values.empty());
    }
}

TEST(PathResults, LastPointBelowFirstReadsOffsetsOnlyAsFarAsTheData) {
    auto file = taggedFile(1, 1, 1, {1, 1});
    file.firstPoint = 5;
    file.lastPoint = 3;
    const auto bytes = writer::pathResultsBytes(file);
    for (const bool gzip : {false, true}) {
        auto stream = openBytes(bytes, "wrapped_range", gzip);
        const auto header = binary::readPathResultsHeader(*stream);
        // The count is last - first + 1 in unsigned 32-bit arithmetic: 3 - 5 + 1 wraps to
        // 4294967295.
        EXPECT_EQ(header.pointCount(), 0xFFFFFFFFu);
        // Far fewer offsets than claimed exist. The file has 64 + 24 + 2 x 68 = 224 bytes, which
        // leaves (224 - 64) / 8 = 20 entries.
        EXPECT_TRUE(header.truncated);
        // Everything after the fixed fields reads as offsets: 2 offsets, the trailer, the lists.
        ASSERT_EQ(header.pointOffsets.size(), (bytes.size() - 64) / 8);
        // The first two entries are still the true ones, 88 and 156. The 24 bytes are two offsets
        // and the trailer, and 4 + 64 is the first list.
        EXPECT_EQ(header.pointOffsets[0], 64u + 24u);
        EXPECT_EQ(header.pointOffsets[1], 64u + 24u + 4u + 64u);
    }
}

TEST(PathResults, BadOffsetsAndIndicesFail) {
    auto file = taggedFile(2, 2, 2, {2});
    auto stream = openBytes(writer::pathResultsBytes(file), "bad_offsets");
    const auto header = binary::readPathResultsHeader(*stream);
    const uint64_t at = header.pointOffsets[0];
    ResultRows rows;
    // An offset well beyond the end of this small file.
    EXPECT_FALSE(binary::readCirRows(header, *stream, 1u << 20, 0, 0, 0, {}, rows));
    // The largest offset there is: adding a length to it wraps round to a small number, so the
    // bounds check must not rely on such a sum.
    EXPECT_FALSE(binary::readCirRows(header, *stream, ~uint64_t{0}, 0, 0, 0, {}, rows));
    // Each count is 2, so 2 is the first index outside. The calls from here on exceed the
    // transmitter, receiver and instance limits in turn, the matrix again by its instance.
    EXPECT_FALSE(binary::readCirRows(header, *stream, at, 2, 0, 0, {}, rows));
    EXPECT_FALSE(binary::readAngleRows(header, *stream, at, 0, 2, 0, {}, rows));
    EXPECT_FALSE(binary::readAngleBins(header, *stream, at, 0, 0, 2, {}, true, rows));
    EXPECT_FALSE(binary::readChannelMatrix(header, *stream, at, 2, {}, rows));
    // The stream still serves good queries afterwards.
    EXPECT_TRUE(binary::readCirRows(header, *stream, at, 1, 1, 1, {}, rows));
    EXPECT_EQ(rows.rowCount(), 2u);
}

namespace {

// Points 12 to 15 with 2, 0, 2 and 10 paths of 2 x 1 element pairs and 1 instance: records of
// 8 + 2 x (32 + 24) = 120 bytes, lists of 244, 4, 244 and 1,204 bytes.
std::vector<uint8_t> fourPointFile() {
    auto file = taggedFile(2, 1, 1, {2, 0, 2, 10});
    // Starts at 12 so that point numbers in the failure messages cannot be mistaken for positions
    // 0 to 3 in the offset table.
    file.firstPoint = 12;
    return writer::pathResultsBytes(file);
}

// The 16 bytes are the three identifiers, 2 + 4 + 2, and the first and last point with 4 each.
constexpr size_t kTxCountAt = 35 + 16;          // after the preamble and the fixed fields
// Three counts of two bytes and the 7 reserved bytes, which puts the offsets at byte 64.
constexpr size_t kOffsetsAt = kTxCountAt + 13;  // after the counts and 7 reserved bytes

}  // namespace

// A transmitter element count flipped from 2 to 10 makes records of 568 bytes: the lists of
// points 12 and 14 (1,140 bytes each) would decode the data of the points after them, though the
// file holds that many bytes, and point 15's would run past the file. Each point's list must stay
// inside its own room.
TEST(PathResults, ListThatWouldRunIntoTheNextPointFails) {
    auto bytes = fourPointFile();
    // Makes sure the byte about to be changed really is the transmitter element count.
    ASSERT_EQ(bytes[kTxCountAt], 2);
    bytes[kTxCountAt] = 10;
    for (const bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        auto stream = openBytes(bytes, "flipped.p2s", gzip);
        const PathResultsHeader header = binary::readPathResultsHeader(*stream);
        // The flip leaves the header readable, since the number of offsets depends on the points
        // and not on the elements.
        ASSERT_FALSE(header.truncated);
        ASSERT_EQ(header.recordBytes(), 568u);
        // The end of the data is measured in uncompressed bytes, so it is the same for both
        // streams.
        ASSERT_EQ(header.dataEnd, bytes.size());
        struct Case {
            size_t position;
            bool fits;
            std::string failure;
        };
        const Case cases[] = {
            {0, false, "path list of point 12 runs into point 13"},
            {1, true, ""},  // no paths: its 4 bytes fit
            {2, false, "path list of point 14 runs into point 15"},
            {3, false, "path list of point 15 runs past the end of the data"},
        };
        for (const Case& c : cases) {
            PathListBlock block;
            EXPECT_EQ(block.load(*stream, header, header.pointOffsets[c.position]), c.fits);
            EXPECT_EQ(block.failure(), c.failure);
            ResultRows rows;
            // Element 9 exists only under the flipped count. The request passes the index check,
            // so a failure comes from the room of the list.
            EXPECT_EQ(binary::readCirRows(header, *stream, header.pointOffsets[c.position], 9, 0, 0,
                                          {}, rows),
                      c.fits);
            // Holds for point 13 as well: its read succeeds, but it has no paths.
            EXPECT_EQ(rows.rowCount(), 0u);
        }
    }
}

// The room ends at the next greater offset, whichever point it belongs to: lists stored in
// another order than their points still read, and a list whose room another point's offset
// cuts into does not.
TEST(PathResults, ListRoomEndsAtTheNextGreaterOffset) {
    const auto clean = fourPointFile();
    // Takes the offsets straight from the bytes, without the reader under test. The copy avoids
    // reading an 8-byte number through a pointer that may not be aligned.
    const auto offsetOf = [&](size_t k) {
        uint64_t value = 0;
        std::memcpy(&value, clean.data() + kOffsetsAt + 8 * k, 8);
        return value;
    };
    // The cases below rely on these distances: 4 + 2 x 120 = 244 bytes for point 12 and a bare
    // count of 4 for point 13.
    ASSERT_EQ(offsetOf(1), offsetOf(0) + 244);
    ASSERT_EQ(offsetOf(2), offsetOf(1) + 4);

    ByteWriter swapped;
    swapped.bytes() = clean;
    // Points 12 and 14 both hold two paths, so after the exchange each list is still 244 bytes
    // long and has exactly that much room.
    swapped.patch<uint64_t>(kOffsetsAt, offsetOf(2));
    swapped.patch<uint64_t>(kOffsetsAt + 16, offsetOf(0));
    ByteWriter inside;
    inside.bytes() = clean;
    // Point 13 now starts 100 bytes into the list of point 12, which leaves that list 100 bytes of
    // room where it needs 244.
    inside.patch<uint64_t>(kOffsetsAt + 8, offsetOf(0) + 100);
    // Kept whole, not cut to 32 bits (which would land on the point's own list).
    const uint64_t beyond4GiB = (uint64_t{1} << 32) + offsetOf(1);
    ByteWriter far;
    far.bytes() = clean;
    far.patch<uint64_t>(kOffsetsAt + 8, beyond4GiB);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // Per point; none where the count read is whatever data lies there.
        std::vector<std::optional<std::string>> failures;
    };
    // An empty string means that the list loads. With the offset beyond 4 GiB, point 12 still
    // loads: the next greater offset is now that of point 14, 248 bytes on, enough for its 244.
    const Case cases[] = {
        {"reversed", swapped.bytes(), {"", "", "", ""}},
        {"offset inside a list",
         inside.bytes(),
         {"path list of point 12 runs into point 13", std::nullopt, "", ""}},
        {"offset beyond 4 GiB",
         far.bytes(),
         {"", "path list of point 13 runs past the end of the data", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto stream = openBytes(c.bytes, "moved.p2s");
        const PathResultsHeader header = binary::readPathResultsHeader(*stream);
        for (size_t k = 0; k < 4; ++k) {
            if (!c.failures[k]) {
                continue;
            }
            PathListBlock block;
            // Loading has to succeed exactly where no failure text is expected.
            EXPECT_EQ(block.load(*stream, header, header.pointOffsets[k]), c.failures[k]->empty());
            EXPECT_EQ(block.failure(), *c.failures[k]);
        }
    }
}
