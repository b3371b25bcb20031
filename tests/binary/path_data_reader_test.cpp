/*
 * Checks what a PathDataReader answers for one pair, built either from a binary index or from a
 * text index: counts, result rows, the channel matrix and the ways a build or query fails. The
 * tests write path files and an index into a temporary directory, build the reader and query it by
 * point, transmitter element, receiver element and instance. With a binary index a result type
 * selects certain path types, while a text index lets all of them through, so the same mixed paths
 * give different rows. Expected numbers follow the fixture's pattern, in which path k of point p
 * has power 1e-6 (p + 1) (k + 1)^2 W.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/CapturedOutput.h"
#include "support/MemoryStream.h"
#include "support/ResultSetFixture.h"
#include "support/TestFiles.h"
#include "writer/TextIndexWriter.h"
#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/PathDataReader.h>
#include <rayfold/binary/PathResults.h>

using namespace tarvix;
using binary::PathDataReader;
using binary::ResultRows;
using rayfold::test::ResultSetWriter;

namespace {

// Path type codes as literals, so a code changed in the library does not change the bytes these
// tests write.
constexpr uint32_t kSpecular = 1;
constexpr uint32_t kAggregatePO = 2;
constexpr uint32_t kDisplay = 3;
constexpr uint32_t kDiffuse = 4;
constexpr uint32_t kTimeBin = 5;

// Path identifiers carry the type in their low 4 bits.
uint32_t pathId(uint32_t serial, uint32_t type) {
    // pathId(3, 3) is 3 x 16 + 3 = 51. A type above 15 would spill into the serial.
    return serial << 4 | type;
}

// One path of each type 1 to 5. The position in this list, not the serial, sets the fixture's
// values: the diffuse path stands at k = 3 and so has 16 times the power of the first.
const std::vector<uint32_t> kMixedPaths = {pathId(1, kSpecular), pathId(2, kAggregatePO),
                                           pathId(3, kDisplay), pathId(4, kDiffuse),
                                           pathId(5, kTimeBin)};

// Copies one value out of each row. The index c has to be below rows.width, as nothing here checks
// it.
std::vector<double> column(const ResultRows& rows, size_t c) {
    std::vector<double> values;
    for (size_t k = 0; k < rows.rowCount(); ++k) {
        values.push_back(rows.row(k)[c]);
    }
    return values;
}

// Result rows hold identifiers as doubles. A double represents each 32-bit integer exactly, so
// these can be compared for equality.
std::vector<double> asDoubles(const std::vector<uint32_t>& ids) {
    return {ids.begin(), ids.end()};
}

class PathDataReaderTest : public rayfold::test::TempDirTest {
  protected:
    // Kind 1 pair (1, 2) with points 0..2 in one file: 2 tx elements, 1 rx element, 2 instances,
    // transmitter input powers 4 W and 9 W.
    std::string pointToSetSet(const std::vector<uint32_t>& ids = kMixedPaths) {
        ResultSetWriter set(dir_);
        set.addStationary("rx.sloc", 0, 2, 2, 0, 2);
        set.addStationary("tx.sloc", 1, 0, 1, 0, 0);
        set.addInstances("set.inst", 2);
        // The input powers belong to instances: instance 0 has 4 W and instance 1 has 9 W, so the
        // channel matrix is divided by 2 or by 3.
        set.addAntenna("tx.ant", 't', 1, {4.0, 9.0});
        set.addAntenna("rx.ant", 'r', 2, {1.0, 1.0});
        // The last three numbers are transmitter elements, receiver elements and instances, and
        // they are what the reader's counts are compared with.
        set.addPaths("p.bin", 1, 2, binary::PointToSetPathResults,
                     ResultSetWriter::pathFile(0, 3, ids, 2, 1, 2));
        return set.saveIndex();
    }

    // Each line gives a first point, a last point and a path file named relative to the test's
    // directory. A second call in one test replaces the index of the first.
    std::string textIndex(const std::vector<std::string>& lines) {
        writer::saveTextLines(path("set.txt"), lines);
        return path("set.txt");
    }

    // Empty at the start of each test, since gtest makes a new fixture object for it. Readers
    // built within one test share it.
    QString messages_;
};

TEST_F(PathDataReaderTest, PointWithoutPathsIsRecognisedWithinItsHeaderOnly) {
    {
        // The inner block ends this reader before the second set is written over the same file
        // names.
        PathDataReader empty(QString::fromStdString(pointToSetSet({})),
                             binary::BuildMode::BinaryIndex, 1, 2, -1, -1, &messages_);
        ASSERT_TRUE(empty.isValid()) << messages_.toStdString();
        // The arguments are a point followed by counts, not indices: 2, 1 and 2 are the header's
        // full extents, and smaller counts hold as well.
        EXPECT_TRUE(empty.pointHoldsNoPaths(2, 2, 1, 2));
        EXPECT_TRUE(empty.pointHoldsNoPaths(0, 1, 1, 1));
        // Beyond the header's elements or instances every query fails: that is not "no paths".
        EXPECT_FALSE(empty.pointHoldsNoPaths(0, 3, 1, 2));
        EXPECT_FALSE(empty.pointHoldsNoPaths(0, 2, 2, 2));
        EXPECT_FALSE(empty.pointHoldsNoPaths(0, 2, 1, 3));
        EXPECT_FALSE(empty.pointHoldsNoPaths(3, 2, 1, 2));
        // Zero transmitter elements exceed nothing in the header, yet the answer is false here
        // too.
        EXPECT_FALSE(empty.pointHoldsNoPaths(0, 0, 1, 2));
    }
    PathDataReader full(QString::fromStdString(pointToSetSet()), binary::BuildMode::BinaryIndex, 1,
                        2, -1, -1, &messages_);
    ASSERT_TRUE(full.isValid()) << messages_.toStdString();
    EXPECT_FALSE(full.pointHoldsNoPaths(1, 2, 1, 2));
}

TEST_F(PathDataReaderTest, BinaryIndexQueriesGiveTheSelectedPathTypes) {
    PathDataReader reader(QString::fromStdString(pointToSetSet()), binary::BuildMode::BinaryIndex,
                          1, 2, -1, -1, &messages_);
    ASSERT_TRUE(reader.isValid()) << messages_.toStdString();
    EXPECT_EQ(reader.receiverPointCount(), 3u);
    EXPECT_EQ(reader.txElementCount(), 2);
    EXPECT_EQ(reader.rxElementCount(), 1);
    EXPECT_EQ(reader.instanceCount(), 2);

    // Cir takes types 1, 3 and 4, the paths at k = 0, 2 and 3. The aggregate_PO path and the time
    // bin path drop out.
    const std::vector<double> cirIds =
        asDoubles({pathId(1, kSpecular), pathId(3, kDisplay), pathId(4, kDiffuse)});
    ResultRows cir;
    // After the result type come point 1, transmitter element 1, receiver element 0 and instance
    // 1.
    ASSERT_TRUE(reader.queryPathData(cir, binary::ResultType::Cir, 1, 1, 0, 1));
    EXPECT_EQ(cir.width, 5u);
    EXPECT_EQ(column(cir, 0), cirIds);
    // Source identifiers are 100 + k, so they show which positions of the file were kept.
    EXPECT_EQ(column(cir, 1), (std::vector<double>{100, 102, 103}));
    // Point 1: power 2e-6 (k + 1)^2 for paths k = 0, 2, 3; phase 0.5 for instance 1.
    EXPECT_EQ(column(cir, 2), (std::vector<double>{2e-6, 2e-6 * 9, 2e-6 * 16}));
    EXPECT_EQ(column(cir, 3), (std::vector<double>{0.5, 0.5, 0.5}));
    // Times of arrival are 1e-6 (k + 1), which k = 0, 2 and 3 turn into 1, 3 and 4 microseconds.
    EXPECT_EQ(column(cir, 4), (std::vector<double>{1e-6, 1e-6 * 3, 1e-6 * 4}));

    ResultRows angles;
    ASSERT_TRUE(reader.queryPathData(angles, binary::ResultType::Angles, 1, 1, 0, 1));
    EXPECT_EQ(angles.width, 7u);
    EXPECT_EQ(column(angles, 0), cirIds);
    EXPECT_EQ(column(angles, 2), (std::vector<double>{0.001, 0.001, 0.001}));  // pair 1
    // This angle depends on the path alone, 0.01 k, where the one in column 2 depends on the
    // element pair alone.
    EXPECT_EQ(column(angles, 3), (std::vector<double>{0.0, 0.01 * 2, 0.01 * 3}));

    // The channel matrix takes aggregate_PO, specular and diffuse paths (k = 0, 1, 3): at point
    // 0 amplitudes 1e-3 (k + 1) add to 7e-3, divided by the square root of the input power.
    ResultRows matrix;
    // The matrix covers all element pairs: a row per transmitter element, with a real and an
    // imaginary value per receiver element, so 2 x 2 here. The element arguments select nothing,
    // but they still have to be in range.
    ASSERT_TRUE(reader.queryPathData(matrix, binary::ResultType::ChannelMatrix, 0, 0, 0, 1));
    ASSERT_EQ(matrix.rowCount(), 2u);
    ASSERT_EQ(matrix.width, 2u);
    // All paths of instance 1 share the phase 0.5, so their amplitudes 1, 2 and 4 simply add up.
    // The sum is conjugated, hence the minus sign on the imaginary part below.
    EXPECT_NEAR(matrix.row(0)[0], 7e-3 * std::cos(0.5) / 3.0, 1e-15);
    EXPECT_NEAR(matrix.row(1)[1], -7e-3 * std::sin(0.5) / 3.0, 1e-15);
    ASSERT_TRUE(reader.queryPathData(matrix, binary::ResultType::ChannelMatrix, 0, 0, 0, 0));
    // Instance 0 has phase 0 and 4 W, which leaves a real sum divided by 2.
    EXPECT_NEAR(matrix.row(0)[0], 7e-3 / 2.0, 1e-15);
}

TEST_F(PathDataReaderTest, TimeBinQueryTakesOnlyTimeBinPaths) {
    PathDataReader reader(QString::fromStdString(pointToSetSet()), binary::BuildMode::BinaryIndex,
                          1, 2, -1, -1, &messages_);
    ResultRows rows;
    ASSERT_TRUE(reader.queryPathData(rows, binary::ResultType::BinnedCir, 2, 0, 0, 0));
    EXPECT_EQ(column(rows, 0), asDoubles({pathId(5, kTimeBin)}));
    // No angle bin paths in the file: the query holds, with no rows.
    ASSERT_TRUE(reader.queryPathData(rows, binary::ResultType::ArrivalThetaBins, 2, 0, 0, 0));
    EXPECT_EQ(rows.rowCount(), 0u);
}

// A query and whether it should succeed. The result type is a plain integer, so that codes such as
// 1 and 14, which no query serves, can be passed too.
struct LimitCase {
    const char* name;
    int32_t resultType;
    uint32_t point;
    uint16_t tx;
    uint16_t rx;
    uint16_t instance;
    bool expected;
};

TEST_F(PathDataReaderTest, QueryChecksIndicesAndResultType) {
    PathDataReader reader(QString::fromStdString(pointToSetSet()), binary::BuildMode::BinaryIndex,
                          1, 2, -1, -1, &messages_);
    ASSERT_TRUE(reader.isValid());
    const LimitCase cases[] = {
        {"last point", 3, 2, 1, 0, 1, true},
        {"point == count", 3, 3, 0, 0, 0, false},
        {"tx == count", 3, 0, 2, 0, 0, false},
        {"rx == count", 4, 0, 0, 1, 0, false},
        {"instance == count", 3, 0, 0, 0, 2, false},
        {"matrix checks tx too", 2, 0, 2, 0, 0, false},
        {"matrix checks rx too", 2, 0, 0, 1, 0, false},
        {"type 1", 1, 0, 0, 0, 0, false},
        {"type 14", 14, 0, 0, 0, 0, false},
        {"radar cross section not served", 11, 0, 0, 0, 0, false},
        {"type 10", 10, 0, 0, 0, 0, true},
    };
    for (const LimitCase& c : cases) {
        ResultRows rows;
        // One row is put in beforehand, so that a failing query has something to empty.
        rows.reset(1);
        rows.addRow();
        const bool result =
            reader.queryPathData(rows, c.resultType, c.point, c.tx, c.rx, c.instance);
        EXPECT_EQ(result, c.expected) << c.name;
        if (!c.expected) {
            EXPECT_EQ(rows.rowCount(), 0u) << c.name;  // emptied by the checks after the kind
        }
    }
}

// A build that fails after it has found the pair's kind keeps that kind: queries pass the kind
// check, so they empty the rows before they fail.
TEST_F(PathDataReaderTest, FailedBuildKeepsThePathKindAndQueriesEmptyTheRows) {
    ResultSetWriter set(dir_);
    set.addPointToSetBase(3);
    // The set base announces three points from 0 on, but the one path file begins at point 5,
    // which makes the build fail after the pair's kind is known.
    set.addPaths("p.bin", 1, 2, binary::PointToSetPathResults, ResultSetWriter::pathFile(5, 3));
    PathDataReader fromIndex(QString::fromStdString(set.saveIndex()),
                             binary::BuildMode::BinaryIndex, 1, 2, -1, -1, &messages_);
    ASSERT_TRUE(messages_.endsWith("paths cache does not start at 0"));
    // Here the build fails on a path file that does not exist.
    PathDataReader fromText(QString::fromStdString(textIndex({"1 1 missing.bin"})),
                            binary::BuildMode::TextIndex, 1, 1, -1, -1, &messages_);
    for (PathDataReader* reader : {&fromIndex, &fromText}) {
        EXPECT_FALSE(reader->isValid());
        EXPECT_EQ(reader->wrapper().pathKind(), binary::PathKind::PointToSet);
        // Although the kind survives, the counts of a failed build are all 0, so no index can pass
        // as valid.
        EXPECT_EQ(reader->receiverPointCount(), 0u);
        EXPECT_EQ(reader->txElementCount(), 0);
        EXPECT_EQ(reader->instanceCount(0), 0);
        for (const auto type : {binary::ResultType::Cir, binary::ResultType::ChannelMatrix}) {
            ResultRows rows;
            rows.reset(1);
            rows.addRow();
            EXPECT_FALSE(reader->queryPathData(rows, type, 0, 0, 0, 0));
            EXPECT_EQ(rows.rowCount(), 0u);
        }
    }
}

TEST_F(PathDataReaderTest, MonostaticAndManyToPointPairsAreQueried) {
    for (int32_t kind : {binary::MonostaticPathResults, binary::ManyToPointPathResults}) {
        // Both rounds write the same file names into one directory. The reader of the first round
        // is gone by the time the second round starts.
        ResultSetWriter set(dir_);
        set.addStationary("rx.sloc", 1, 0, 1, 0, 1);
        set.addInstances("set.inst", 1);
        set.addAntenna("tx.ant", 't', 1);
        set.addAntenna("rx.ant", 'r', 2);
        set.addPaths("p.bin", 1, 2, kind, ResultSetWriter::pathFile(0, 2, kMixedPaths));
        PathDataReader reader(QString::fromStdString(set.saveIndex()),
                              binary::BuildMode::BinaryIndex, 1, 2, -1, -1, &messages_);
        ASSERT_TRUE(reader.isValid()) << kind << messages_.toStdString();
        ResultRows rows;
        ASSERT_TRUE(reader.queryPathData(rows, binary::ResultType::Cir, 1, 0, 0, 0)) << kind;
        // The selection of types 1, 3 and 4 does not depend on the kind of pair, so three of the
        // five paths remain.
        EXPECT_EQ(rows.rowCount(), 3u) << kind;
    }
}

TEST_F(PathDataReaderTest, TextIndexTakesEveryPathAndItsInputPowerFile) {
    save("p.bin", writer::pathResultsBytes(ResultSetWriter::pathFile(0, 2, kMixedPaths, 1, 1, 2)));
    // One line per instance: 4 W for instance 0 and 16 W for instance 1. The matrix of instance 1
    // is therefore divided by 4.
    writer::saveTextLines(path("power.txt"),
                          {writer::inputPowerLine(0, 4.0), writer::inputPowerLine(1, 16.0)});
    const std::string index = textIndex(
        {writer::textIndexPathsLine(0, 1, "p.bin"), writer::textIndexInputPowerLine("power.txt")});
    PathDataReader reader(QString::fromStdString(index), 20, 1, 2, -1, -1, &messages_);
    ASSERT_TRUE(reader.isValid());
    EXPECT_TRUE(messages_.isEmpty());

    ResultRows rows;
    ASSERT_TRUE(reader.queryPathData(rows, binary::ResultType::Cir, 1, 0, 0, 0));
    // All five types come back, where a binary index would give types 1, 3 and 4.
    EXPECT_EQ(column(rows, 0), asDoubles(kMixedPaths));
    // Even a result type for angle bins gets the five paths, though none of them is an angle bin
    // path.
    ASSERT_TRUE(reader.queryPathData(rows, binary::ResultType::DepartureAngleBinRows, 1, 0, 0, 0));
    EXPECT_EQ(rows.rowCount(), kMixedPaths.size());

    // Every path counts in the matrix: amplitudes 1e-3 (1 + ... + 5) at point 0, instance 1.
    ASSERT_TRUE(reader.queryPathData(rows, binary::ResultType::ChannelMatrix, 0, 0, 0, 1));
    EXPECT_NEAR(rows.row(0)[0], 15e-3 * std::cos(0.5) / 4.0, 1e-15);

    // The radar cross section of aggregate_PO paths is refused with a text index, rows kept.
    rows.reset(1);
    rows.addRow();
    EXPECT_FALSE(reader.queryPathData(rows, binary::ResultType::RadarCrossSection, 0, 0, 1, 0));
    // This refusal comes before the step that empties the rows, unlike an index out of range, so
    // the row added by hand is still there.
    EXPECT_EQ(rows.rowCount(), 1u);
}

// A text index declares its files point-to-set: a monostatic file is read as one.
TEST_F(PathDataReaderTest, TextIndexReadsAMonostaticFileAsPointToSet) {
    // Only the kind code in the file's header differs from an ordinary point-to-set file.
    auto file = ResultSetWriter::pathFile(0, 1, kMixedPaths);
    file.kindCode = binary::MonostaticPathResults;
    save("mono.bin", writer::pathResultsBytes(file));
    PathDataReader reader(QString::fromStdString(textIndex({"0 0 mono.bin"})),
                          binary::BuildMode::TextIndex, 1, 1, -1, -1, &messages_);
    ASSERT_TRUE(reader.isValid());
    EXPECT_EQ(reader.wrapper().pathKind(), binary::PathKind::PointToSet);
    ResultRows rows;
    EXPECT_TRUE(reader.queryPathData(rows, binary::ResultType::Angles, 0, 0, 0, 0));
    // The monostatic code in the header removes nothing: as with other files of a text index, all
    // five paths are returned.
    EXPECT_EQ(rows.rowCount(), kMixedPaths.size());
}

// A legacy file announces every read of its header, which shows how often it is read.
TEST_F(PathDataReaderTest, HeaderIsReadOncePerFile) {
    auto first = ResultSetWriter::pathFile(0, 2);
    first.form = writer::PreambleForm::Legacy;
    auto second = ResultSetWriter::pathFile(2, 2);
    second.form = writer::PreambleForm::Legacy;
    save("a.bin", writer::pathResultsBytes(first));
    save("b.bin", writer::pathResultsBytes(second));
    PathDataReader reader(QString::fromStdString(textIndex({"0 1 a.bin", "2 3 b.bin"})),
                          binary::BuildMode::TextIndex, 1, 1, -1, -1, &messages_);
    ASSERT_TRUE(reader.isValid());
    ResultRows rows;
    // Capturing starts after the build, so what the build itself may print does not count.
    const std::string output = rayfold::test::capturedOutput([&] {
        EXPECT_TRUE(reader.queryPathData(rows, binary::ResultType::Cir, 0, 0, 0, 0));
        EXPECT_TRUE(reader.queryPathData(rows, binary::ResultType::Angles, 1, 0, 0, 0));
        EXPECT_TRUE(reader.queryPathData(rows, binary::ResultType::Cir, 1, 0, 0, 0));
        EXPECT_EQ(reader.txElementCount(), 1);
    });
    // Three queries on points 0 and 1 and one element count all concern a.bin, so its header, once
    // read, has to be kept between them.
    EXPECT_EQ(output, "Legacy paths file...\n");
    // Point 3 belongs to b.bin, whose header is read at the first query that needs it.
    const std::string later = rayfold::test::capturedOutput(
        [&] { EXPECT_TRUE(reader.queryPathData(rows, binary::ResultType::Cir, 3, 0, 0, 0)); });
    EXPECT_EQ(later, "Legacy paths file...\n");
}

TEST_F(PathDataReaderTest, PathListCutShortFailsItsQuery) {
    const auto bytes = writer::pathResultsBytes(ResultSetWriter::pathFile(0, 2, {1, 1}));
    // The missing byte is the last one of point 1's second path, so the header and the list of
    // point 0 stay whole.
    save("p.bin", rayfold::test::prefix(bytes, bytes.size() - 1));
    PathDataReader reader(QString::fromStdString(textIndex({"0 1 p.bin"})),
                          binary::BuildMode::TextIndex, 1, 1, -1, -1, &messages_);
    // The build does not notice the cut; it shows when the list of point 1 is read.
    ASSERT_TRUE(reader.isValid());
    ResultRows rows;
    EXPECT_TRUE(reader.queryPathData(rows, binary::ResultType::Cir, 0, 0, 0, 0));
    EXPECT_EQ(rows.rowCount(), 2u);
    EXPECT_FALSE(reader.queryPathData(rows, binary::ResultType::Cir, 1, 0, 0, 0));
    EXPECT_FALSE(reader.queryPathData(rows, binary::ResultType::Angles, 1, 0, 0, 0));
    // The two rows read for point 0 must be gone, or a caller could take them for those of point
    // 1.
    EXPECT_EQ(rows.rowCount(), 0u);
}

// A query that fails on the data names the file and says why; the next good query forgets it.
TEST_F(PathDataReaderTest, FailedListNamesItsFileAndReason) {
    // Points 0 and 1, two paths each, 2 x 1 element pairs; the transmitter element count sits
    // at byte 35 + 16 and is flipped from 2 to 10.
    auto bytes = writer::pathResultsBytes(ResultSetWriter::pathFile(0, 2, {1, 1}, 2, 1, 1));
    // Stops the test if the layout ever moves, instead of flipping a byte that means something
    // else.
    ASSERT_EQ(bytes[51], 2);
    bytes[51] = 10;
    save("p.bin", bytes);
    PathDataReader reader(QString::fromStdString(textIndex({"0 1 p.bin"})), 20, 1, 1, -1, -1,
                          &messages_);
    ASSERT_TRUE(reader.isValid());
    ResultRows rows;
    // With 10 transmitter elements a record takes 8 + 10 x 56 = 568 bytes instead of 120, so two
    // of them no longer fit before the list of point 1.
    EXPECT_FALSE(reader.queryPathData(rows, 3, 0, 0, 0, 0));
    EXPECT_EQ(reader.lastFailure().file, path("p.bin"));
    EXPECT_EQ(reader.lastFailure().reason, "path list of point 0 runs into point 1");
    // Element 9 exists only under the flipped count of 10. The query therefore passes the index
    // check and fails on the data, here at the end of the file since no point follows.
    EXPECT_FALSE(reader.queryPathData(rows, 4, 1, 9, 0, 0));
    EXPECT_EQ(reader.lastFailure().reason, "path list of point 1 runs past the end of the data");
    // An element outside the header is the request's fault, not the file's.
    EXPECT_FALSE(reader.queryPathData(rows, 3, 1, 10, 0, 0));
    EXPECT_EQ(reader.lastFailure().file, "");
    EXPECT_EQ(reader.lastFailure().reason, "");
}

// A text index line can claim more points than the file's header holds offsets for.
TEST_F(PathDataReaderTest, PointWithoutOffsetFails) {
    auto file = ResultSetWriter::pathFile(0, 0);  // the header ends after its first offset
    // Header and index line both claim points 0 to 5, though no offsets were written for them.
    file.lastPoint = 5;
    save("p.bin", writer::pathResultsBytes(file));
    PathDataReader reader(QString::fromStdString(textIndex({"0 5 p.bin"})),
                          binary::BuildMode::TextIndex, 1, 1, -1, -1, &messages_);
    ASSERT_TRUE(reader.isValid());
    ResultRows rows;
    // Point 4 lies inside the claimed range, so the range check lets it through. The query has to
    // notice that no offset was read for it.
    EXPECT_FALSE(reader.queryPathData(rows, binary::ResultType::Cir, 4, 0, 0, 0));
}

TEST_F(PathDataReaderTest, GzipFileIsQueriedPointAfterPoint) {
    ResultSetWriter set(dir_);
    set.addPointToSetBase(40);
    // The trailing true stores the file compressed, with 2 x 2 element pairs and 2 instances.
    set.addPaths("p.bin.gz", 1, 2, binary::PointToSetPathResults,
                 ResultSetWriter::pathFile(0, 40, kMixedPaths, 2, 2, 2), 0, 's', true);
    PathDataReader reader(QString::fromStdString(set.saveIndex()), binary::BuildMode::BinaryIndex,
                          1, 2, -1, -1, &messages_);
    ASSERT_TRUE(reader.isValid()) << messages_.toStdString();
    ResultRows cir;
    ResultRows angles;
    // Points go forward through the compressed data, while the eight combinations of elements and
    // instance, with two result types each, ask for the same list sixteen times.
    for (uint32_t p = 0; p < 40; ++p) {
        for (uint16_t t = 0; t < 2; ++t) {
            for (uint16_t r = 0; r < 2; ++r) {
                for (uint16_t i = 0; i < 2; ++i) {
                    ASSERT_TRUE(reader.queryPathData(cir, binary::ResultType::Cir, p, t, r, i));
                    ASSERT_TRUE(
                        reader.queryPathData(angles, binary::ResultType::Angles, p, t, r, i));
                    ASSERT_EQ(cir.rowCount(), 3u);
                    // Row 2 is the diffuse path at k = 3, hence the factor (3 + 1)^2 = 16.
                    EXPECT_EQ(binary::cirRowAt(cir, 2).power, 1e-6 * (p + 1) * 16);
                    // Receiver elements count fastest: the angle is 0.001 times the pair number 2t
                    // + r, so pair (1, 0) gives 0.002.
                    EXPECT_EQ(binary::angleRowAt(angles, 1).aoaPhi, 0.001 * (2 * t + r));
                }
            }
        }
    }
}

}  // namespace
