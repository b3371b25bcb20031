/*
 * Writes small result sets into a temporary directory, builds a wrapper over each index and checks
 * whether the build succeeds, what it reports and what it caches. A test first adds location,
 * instance, antenna and path files through the set writer, may then damage them, and finally
 * builds, which saves the index and constructs the wrapper. The fixture shares one writer and one
 * message text, so files and listings must be in place before the build, and messages are read
 * after it. Tests that loop over a table replace the writer for each case, so listings from one
 * case do not reach the next.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/CapturedOutput.h"
#include "support/ResultSetFixture.h"
#include "support/TestFiles.h"
#include "writer/PathResultsWriter.h"
#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/BinaryOutputFileWrapper.h>

using namespace tarvix;
using binary::BinaryOutputFileWrapper;
using rayfold::test::ResultSetWriter;

namespace {

// Keeps the writer and the message text between the steps of a test. Path files added through the
// fixture belong to transmitter set 1 and receiver set 2, which are also the sets that build()
// searches for by default.
class CacheFromIndexTest : public rayfold::test::TempDirTest {
  protected:
    // The writer is created from the inherited dir_, so the base class has to be set up first.
    void SetUp() override {
        TempDirTest::SetUp();
        set_ = std::make_unique<ResultSetWriter>(dir_);
    }

    // Builds a wrapper over the saved index; messages() then holds its lines.
    std::unique_ptr<BinaryOutputFileWrapper> build(int32_t txSetId = 1, int32_t rxSetId = 2,
                                                   int32_t txPoint = -1, int32_t rxPoint = -1) {
        // Clearing first keeps the messages of two builds apart when a test calls build() in a
        // loop.
        text_.clear();
        // The index is saved here and not when files are added, so a test can still edit the
        // listings in memory up to this call. Whatever is added afterwards is not in the index
        // this wrapper reads.
        const QString index = QString::fromStdString(set_->saveIndex());
        return std::make_unique<BinaryOutputFileWrapper>(
            index, binary::BuildMode::BinaryIndex, txSetId, rxSetId, txPoint, rxPoint, &text_);
    }
    // Newlines stand between messages and not after the last one, so the final element is the last
    // message and not an empty string.
    QStringList messages() const { return text_.split('\n'); }
    std::string lastMessage() const { return messages().back().toStdString(); }

    // The range is given as first point and count, so first 100 with count 100 covers points 100
    // to 199. singlePointIndex is the point on the single-point side that the listing belongs to;
    // a build that requests another point skips the file.
    void addPaths(const std::string& name, uint32_t first, uint32_t count,
                  int32_t kind = binary::PointToSetPathResults, int32_t singlePointIndex = 0) {
        set_->addPaths(name, 1, 2, kind, ResultSetWriter::pathFile(first, count), singlePointIndex);
    }

    // Replaced by the table-driven tests at the start of each case, which gives an empty list of
    // files to start from.
    std::unique_ptr<ResultSetWriter> set_;
    QString text_;
};

// The whole text is compared, which fixes the order of the steps as well as their wording: path
// kind, receiver locations, instance file, then path files. File names appear as the index lists
// them, without the directory.
TEST_F(CacheFromIndexTest, CompleteSetReportsItsProgressWithListedNames) {
    set_->addPointToSetBase(3);
    addPaths("p.bin", 0, 3);
    const auto wrapper = build();
    ASSERT_TRUE(wrapper->isValid()) << text_.toStdString();
    EXPECT_EQ(text_.toStdString(),
              "Index file, search for Tx set id: 1, Rx set id: 2\n"
              "Build binary cache: Path data is PointToSetPathResults\n"
              "Build binary cache: Found stationary loc: rx.sloc, Start Pt:0, Stop Pt:2, Single "
              "pt File Num:1\n"
              "Build binary cache: Found instance file: set.inst\n"
              "Build binary cache: Cache path data from: p.bin. TxID: 1, RxID: 2, start/stop "
              "pts: 0, 2");
    // Points 0 to 2 make three receiver points, while the single-point side below counts one.
    EXPECT_EQ(wrapper->receiverPointCount(), 3u);
    EXPECT_EQ(wrapper->pathKind(), binary::PathKind::PointToSet);
    EXPECT_EQ(wrapper->locationKind(), 's');
    EXPECT_EQ(wrapper->singleSidePointCount(), 1);
    EXPECT_EQ(wrapper->txAntenna().role, 't');
    EXPECT_EQ(wrapper->rxAntenna().role, 'r');
    EXPECT_EQ(wrapper->instances().size(), 1u);
    EXPECT_NE(wrapper->projection(), nullptr);
}

// The index may list several files for a pair, but they must share one path kind. The message
// gives the kind that conflicts first and the kind found earlier second, here 3 and then 1.
TEST_F(CacheFromIndexTest, PairListedAsTwoKindsFails) {
    set_->addPointToSetBase(3);
    addPaths("a.bin", 0, 3);
    addPaths("b.bin", 0, 3);  // a second range of the same kind is fine ...
    // This only adds a listing and supplies no contents for c.bin. That is enough, because the
    // conflict is found from the index before a path file is opened.
    set_->listPaths("c.bin", 1, 2, binary::TimeSeriesPathResults, 0, 't');
    const auto wrapper = build();
    EXPECT_FALSE(wrapper->isValid());
    EXPECT_EQ(lastMessage(),
              "Error: buildCacheFromIndexFile() Tx set ID: 1, Rx set ID: 2, found as two formats: "
              "3 (TimeSeriesPathResults) and 1 (PointToSetPathResults)");
    // Just the search line and the error: the build stops before it reports a path kind or a
    // location file.
    EXPECT_EQ(messages().size(), 2);
}

// Neither listing fits on its own. The first has the right pair but holds locations, and the
// second holds paths but belongs to receiver set 3.
TEST_F(CacheFromIndexTest, PairWithoutPathKindFails) {
    set_->addPointToSetBase(3);
    set_->listPaths("loc.bin", 1, 2, binary::StationaryLocationsKind);
    set_->listPaths("other.bin", 1, 3, binary::PointToSetPathResults);
    EXPECT_FALSE(build()->isValid());
    EXPECT_EQ(lastMessage(),
              "Error: buildCacheFromIndexFile() could not find paths data for Tx ID: 1, Rx ID: 2");
}

// The ids are passed as signed 32-bit values and printed as unsigned ones, so -1 becomes
// 4294967295 and -2 becomes 4294967294. Both the search line and the failure message use this
// form.
TEST_F(CacheFromIndexTest, SetIdsAppearAsUnsignedNumbers) {
    set_->addPointToSetBase(3);
    const auto wrapper = build(-1, -2);
    EXPECT_EQ(messages().front().toStdString(),
              "Index file, search for Tx set id: 4294967295, Rx set id: 4294967294");
    EXPECT_EQ(lastMessage(),
              "Error: buildCacheFromIndexFile() could not find paths data for Tx "
              "ID: 4294967295, Rx ID: 4294967294");
}

// One combination of side size and requested point, with the outcome expected from the build.
struct SinglePointCase {
    // Number of locations in tx.sloc, numbered from 0, so 3 means points 0 to 2.
    uint32_t sideLocations;
    int32_t txPoint;
    bool builds;
    double selectedX;  // rx element x of the selected location (10 x its index + 0.5)
};

// A side with one location uses it whatever point is requested, even 2 or 3. A side with three
// locations needs a request within 0 to 2: point 2 gives x = 10 x 2 + 0.5 = 20.5, while -1 and 3
// both fail with the same message.
TEST_F(CacheFromIndexTest, SinglePointSideSelection) {
    const SinglePointCase cases[] = {
        {1, -1, true, 0.5}, {1, 2, true, 0.5},  {1, 3, true, 0.5},
        {3, -1, false, 0},  {3, 2, true, 20.5}, {3, 3, false, 0},
    };
    for (const SinglePointCase& c : cases) {
        set_ = std::make_unique<ResultSetWriter>(dir_);
        set_->addStationary("rx.sloc", 0, 2, 2, 0, 2);
        // The range ends at sideLocations - 1 because the stop point is inclusive. The final 0.5
        // is the offset that shows up in the expected x values.
        set_->addStationary("tx.sloc", 1, 0, 1, 0, c.sideLocations - 1, 's', 0.5);
        set_->addInstances("set.inst", 1);
        set_->addAntenna("tx.ant", 't', 1);
        set_->addAntenna("rx.ant", 'r', 2);
        // The listing has to carry the requested point, or the path file would be skipped and the
        // case would no longer test the location choice. With no request (-1) the listing uses
        // point 0.
        addPaths("p.bin", 0, 3, binary::PointToSetPathResults, c.txPoint < 0 ? 0 : c.txPoint);
        const auto wrapper = build(1, 2, c.txPoint);
        const std::string label =
            std::to_string(c.sideLocations) + " locations, txPoint " + std::to_string(c.txPoint);
        // An assertion that ends the test, since the checks below depend on the build having gone
        // as expected.
        ASSERT_EQ(wrapper->isValid(), c.builds) << label << "\n" << text_.toStdString();
        if (c.builds) {
            const auto* single = wrapper->singlePointLocation();
            ASSERT_NE(single, nullptr) << label;
            // The selected location is read from rxElements although it comes from the transmitter
            // side. The cast to a reference throws if the point is not Cartesian, so a wrong point
            // type cannot pass unnoticed.
            const auto& point =
                dynamic_cast<const binary::CartesianPoint&>(*single->rxElements[0].gPoint);
            EXPECT_EQ(point.x, c.selectedX) << label;
            // This counts the locations on the side and not the selected one, so the case with
            // three locations and point 2 expects 3.
            EXPECT_EQ(wrapper->singleSidePointCount(), static_cast<int32_t>(c.sideLocations));
        } else {
            EXPECT_EQ(lastMessage(),
                      "Error: buildCacheFromIndexFile() single-point side: " + path("tx.sloc") +
                          " has more than 1 point and no specific point requested")
                << label;
        }
    }
}

// The mirror image of the point-to-set case: the receivers are now the single-point side, so
// rxPoint makes the choice and txPoint stays -1. Location 1 of rx.sloc gives x = 10 x 1 + 0.5 =
// 10.5.
TEST_F(CacheFromIndexTest, ManyToPointSideTakesRxPoint) {
    set_->addStationary("tx.sloc", 1, 0, 1, 0, 2);
    set_->addStationary("rx.sloc", 0, 2, 2, 0, 2, 's', 0.5);
    set_->addInstances("set.inst", 1);
    set_->addAntenna("tx.ant", 't', 1);
    set_->addAntenna("rx.ant", 'r', 2);
    addPaths("p.bin", 0, 3, binary::ManyToPointPathResults, 1);
    // Covers the same points 0 to 2 as p.bin, so the build would fail on overlapping ranges if
    // this file were not left out.
    addPaths("other.bin", 0, 3, binary::ManyToPointPathResults, 2);  // skipped: point 2
    const auto wrapper = build(1, 2, -1, 1);
    ASSERT_TRUE(wrapper->isValid()) << text_.toStdString();
    EXPECT_TRUE(text_.contains("Single pt File Num:1"));
    const auto& point = dynamic_cast<const binary::CartesianPoint&>(
        *wrapper->singlePointLocation()->rxElements[0].gPoint);
    EXPECT_EQ(point.x, 10.5);
    EXPECT_EQ(wrapper->pathsCache().size(), 1u);
}

// Two location files, for points 0 to 1 and 2 to 3, together cover the four points of the path
// file. Both are kept as stationary locations, and the absent single-point side shows as -1 in the
// messages, a null location and a count of -1.
TEST_F(CacheFromIndexTest, MonostaticPairHasNoSinglePointSide) {
    set_->addStationary("a.sloc", 1, 0, 1, 0, 1);
    set_->addStationary("b.sloc", 1, 5, 1, 2, 3);
    set_->addInstances("set.inst", 1);
    set_->addAntenna("tx.ant", 't', 1);
    set_->addAntenna("rx.ant", 'r', 2);
    addPaths("p.bin", 0, 4, binary::MonostaticPathResults);
    const auto wrapper = build();
    ASSERT_TRUE(wrapper->isValid()) << text_.toStdString();
    EXPECT_TRUE(text_.contains("a.sloc, Start Pt:0, Stop Pt:1, Single pt File Num:-1"));
    EXPECT_TRUE(text_.contains("b.sloc, Start Pt:2, Stop Pt:3, Single pt File Num:-1"));
    EXPECT_EQ(wrapper->singlePointLocation(), nullptr);
    EXPECT_EQ(wrapper->singleSidePointCount(), -1);
    EXPECT_EQ(wrapper->stationaryLocations().size(), 2u);
}

// A time series pair gets through the kind, location and instance steps but adds nothing to the
// path cache, so the build ends as invalid. The two listings differ only in their last argument
// and count as one kind, so they raise no conflict.
TEST_F(CacheFromIndexTest, TimeSeriesPairCachesNoPathFile) {
    // The large stop time checks number formatting: it is printed with six significant digits, as
    // 1.23457e+08, while 0.25 is printed in full.
    set_->addTimeSeries("rx.tloc", 0, 2, 2, 0.25f, 123456789.0f);
    set_->addStationary("tx.sloc", 1, 0, 1, 0, 2);  // never read as a single-point side
    set_->addInstances("set.inst", 1);
    set_->addAntenna("tx.ant", 't', 1);
    set_->addAntenna("rx.ant", 'r', 2);
    writer::TimeSeriesPathsDescription header;
    header.pointOffsets = {0, 0};
    // The file really exists, so the expected failure cannot come from a missing path file.
    writer::saveFile(set_->path("ts.bin"), writer::timeSeriesPathsBytes(header));
    set_->listPaths("ts.bin", 1, 2, binary::TimeSeriesPathResults, 0, 't');
    set_->listPaths("ts.bin", 1, 2, binary::TimeSeriesPathResults, 0, 'm');
    const auto wrapper = build();
    EXPECT_FALSE(wrapper->isValid());
    const QStringList lines = messages();
    // Must hold before the lines are read by index below.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[2].toStdString(),
              "Build binary cache: Found time series loc: rx.tloc, Start Time: 0.25, Stop Time: "
              "1.23457e+08");
    EXPECT_EQ(lines[3].toStdString(), "Build binary cache: Found instance file: set.inst");
    EXPECT_EQ(lines[4].toStdString(), "Error: buildCacheFromIndexFile() No cached path data");
}

// Starts each case from a complete set, takes one piece away and expects the message for that
// piece. The cases cover both a listed file that is gone from disk and an index that lists nothing
// suitable.
TEST_F(CacheFromIndexTest, MissingPiecesFailWithTheirMessage) {
    struct Case {
        const char* name;
        // Runs after the files are written and before build() saves the index, so it can delete
        // files or change the listings.
        std::function<void(ResultSetWriter&)> damage;
        std::string message;
    };
    // Prefix of the error cases. The case without a location file spells out its message because
    // it is a warning, though the build is still invalid.
    const std::string failure = "Error: buildCacheFromIndexFile() ";
    const std::vector<Case> cases = {
        {"no location", [](ResultSetWriter& s) { s.index().locationFiles.clear(); },
         "Warning: buildCacheFromIndexFile() no matching location files"},
        {"location missing", [](ResultSetWriter& s) { std::filesystem::remove(s.path("rx.sloc")); },
         failure + "could not open " + path("rx.sloc")},
        {"single-point side missing",
         [](ResultSetWriter& s) { std::filesystem::remove(s.path("tx.sloc")); },
         failure + "could not open single-point side: " + path("tx.sloc")},
        {"instance file missing",
         [](ResultSetWriter& s) { std::filesystem::remove(s.path("set.inst")); },
         failure + "could not open " + path("set.inst")},
        {"no instance records",
         [](ResultSetWriter& s) {
             // The replacement file exists and can be opened but holds no records, which separates
             // this case from the missing instance file.
             s.index().instanceFiles.clear();
             s.addInstances("empty.inst", 0);
         },
         failure + "no instance data found "},
        {"antenna missing", [](ResultSetWriter& s) { std::filesystem::remove(s.path("rx.ant")); },
         failure + "could not open " + path("rx.ant")},
        {"no tx antenna",
         [](ResultSetWriter& s) {
             // Drops the transmitter antenna, the first one listed, and adds one with the right
             // role but set ID 7. A matching role alone must not be accepted.
             s.index().antennaFiles.erase(s.index().antennaFiles.begin());
             s.addAntenna("other.ant", 't', 7);
         },
         failure + "no tx antenna data for tx set ID 1"},
        {"no rx antenna",
         [](ResultSetWriter& s) {
             // Drops the receiver antenna, the last one listed. The replacement has role 'r' but
             // the ID of the transmitter set, so role and set ID have to match together.
             s.index().antennaFiles.pop_back();
             s.addAntenna("other.ant", 'r', 1);
         },
         failure + "no rx antenna data for rx set ID 2"},
        {"paths missing", [](ResultSetWriter& s) { std::filesystem::remove(s.path("p.bin")); },
         failure + "could not open paths " + path("p.bin")},
    };
    for (const Case& c : cases) {
        // Starting again also writes back the files that the previous case removed.
        set_ = std::make_unique<ResultSetWriter>(dir_);
        set_->addPointToSetBase(3);
        addPaths("p.bin", 0, 3);
        c.damage(*set_);
        const auto wrapper = build();
        EXPECT_FALSE(wrapper->isValid()) << c.name;
        EXPECT_EQ(lastMessage(), c.message) << c.name;
        // An error must be reported exactly once, and the warning case must contain no error at
        // all.
        EXPECT_EQ(text_.count("Error"), c.message.find("Error") == 0 ? 1 : 0) << c.name;
    }
}

// A damaged path file fails the build; buildFailure() names the file and says why.
TEST_F(CacheFromIndexTest, DamagedPathHeaderFails) {
    // Three points written with their first and last numbers changed to 3 and 2, so only the order
    // of the range is wrong.
    auto reversed = ResultSetWriter::pathFile(0, 3);
    reversed.firstPoint = 3;
    reversed.lastPoint = 2;
    const auto whole = writer::pathResultsBytes(ResultSetWriter::pathFile(0, 3));
    // Preamble (35 bytes), fixed fields (29 bytes) and two of the three offsets.
    const auto cut = std::vector<uint8_t>(whole.begin(), whole.begin() + 35 + 29 + 16);
    // No points: 64 bytes of header and the trailer, read as the first of 1,001 offsets.
    auto longRange = ResultSetWriter::pathFile(0, 0);
    // Claims points 0 to 1000 while the file has 72 bytes. The 8 trailer bytes pass as the first
    // offset, and the second would end at byte 80, hence "72 of 80": the shortage is reported at
    // the first offset that does not fit, not for the whole table.
    longRange.lastPoint = 1000;
    auto badCrc = writer::gzipBytes(whole);
    // A gzip member ends with a 4-byte CRC and a 4-byte length, so the eighth byte from the end is
    // the first CRC byte. Flipping one bit there leaves the compressed data intact and makes only
    // the checksum disagree.
    badCrc[badCrc.size() - 8] ^= 0x40;
    const std::string rangeBad = "Error: buildCacheFromIndexFile() header or point range bad in ";
    const std::string notOpened = "Error: buildCacheFromIndexFile() could not open paths ";
    struct Case {
        std::vector<uint8_t> bytes;
        std::string message;
        std::string reason;
    };
    const Case cases[] = {
        {writer::pathResultsBytes(reversed), rangeBad, "first point 3 is after last point 2"},
        {cut, rangeBad, "cut short: 80 of 88 bytes"},
        {writer::pathResultsBytes(longRange), rangeBad, "cut short: 72 of 80 bytes"},
        {badCrc, notOpened, "CRC mismatch in member 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        set_ = std::make_unique<ResultSetWriter>(dir_);
        set_->addPointToSetBase(3);
        addPaths("p.bin", 0, 3);
        // Overwrites the good file after it was listed, so the index is the same in each case and
        // only the bytes differ.
        writer::saveFile(path("p.bin"), c.bytes);
        const auto wrapper = build();
        EXPECT_FALSE(wrapper->isValid());
        EXPECT_EQ(lastMessage(), c.message + path("p.bin"));
        EXPECT_EQ(wrapper->buildFailure().file, path("p.bin"));
        // The message text ends with the path, so the reason can be checked only through
        // buildFailure().
        EXPECT_EQ(wrapper->buildFailure().reason, c.reason);
    }
}

// The builder makes each antenna from its file before reading it, so an invalid point code is
// reported by both (the reading then finds no point to read); the antenna itself still counts.
TEST_F(CacheFromIndexTest, AntennaWithInvalidPointCodeIsReportedTwiceAndKept) {
    set_->addPointToSetBase(3);
    addPaths("p.bin", 0, 3);
    // Constructed outside the captured block, so anything printed while making it here is not part
    // of the expected output.
    binary::AntennaData antenna(7);
    antenna.role = 't';
    antenna.setId = 1;
    antenna.firstCount = 1;
    antenna.secondCount = 1;
    antenna.gainFactor = {1.0};
    antenna.inputPower = {2.0};
    antenna.frequency = {1e9};
    antenna.levelDb = {0.0};
    antenna.scale = {1.0};
    std::unique_ptr<BinaryOutputFileWrapper> wrapper;
    const std::string output = rayfold::test::capturedOutput([&] {
        // Replaces the transmitter antenna file of the base set under the same name, which leaves
        // its index entry valid.
        writer::saveFile(set_->path("tx.ant"),
                         writer::antennaBytes(antenna, writer::PreambleForm::Current));
        wrapper = build();
    });
    ASSERT_TRUE(wrapper->isValid()) << text_.toStdString();
    EXPECT_EQ(output,
              "ERROR gPointPhaseRef::gPointPhaseRef invalid coordSystem\n"
              "ERROR gPointPhaseRef::gPointPhaseRef invalid coordSystem\n"
              "ERROR PhaseRefPoint >> gPointPhaseRef NULL\n");
    // The value 2.0 comes from the replaced file, which shows that the rest of the antenna was
    // read although its phase reference point is null.
    EXPECT_EQ(wrapper->txAntenna().inputPower, std::vector<double>{2.0});
    EXPECT_EQ(wrapper->txAntenna().phaseReference.gPointPhaseRef, nullptr);
}

// A set of path files given by their point ranges, with the end of the message text that the build
// should produce.
struct RangeCase {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;  // first point, count
    std::vector<std::string> tail;                      // messages after the path lines
    bool builds;
};

// Ranges are put in order of their first point before they are checked, so the reversed case gives
// the same message as the adjacent one. Each join prints the last point so far and the next first
// point minus one, and the two must be equal: 0 to 99 followed by 150 gives "99 to 149". In the
// overlap case the check stops at the first bad join and does not mention the third range.
TEST_F(CacheFromIndexTest, PathRangesMustRunFromZeroWithoutGaps) {
    const std::string info = "Info: buildCacheFromIndexFile() cache: jumps from ";
    const std::string error = "Error: buildCacheFromIndexFile() ";
    const RangeCase cases[] = {
        {"adjacent", {{0, 100}, {100, 100}}, {info + "99 to 99"}, true},
        {"reversed", {{100, 100}, {0, 100}}, {info + "99 to 99"}, true},
        {"gap",
         {{0, 100}, {150, 50}},
         {info + "99 to 149", error + "cache not continuous: jumps from 99 to 149"},
         false},
        {"overlap",
         {{0, 100}, {50, 100}, {150, 50}},
         {info + "99 to 49", error + "cache not continuous: jumps from 99 to 49"},
         false},
        {"from five", {{5, 10}}, {error + "paths cache does not start at 0"}, false},
        {"three", {{0, 1}, {1, 1}, {2, 1}}, {info + "0 to 0", info + "1 to 1"}, true},
    };
    for (const RangeCase& c : cases) {
        set_ = std::make_unique<ResultSetWriter>(dir_);
        set_->addPointToSetBase(200);
        int n = 0;
        for (const auto& [first, count] : c.ranges) {
            // Files are named 0.bin, 1.bin and so on in listing order, which need not be the order
            // of their points.
            addPaths(std::to_string(n++).append(".bin"), first, count);
        }
        const auto wrapper = build();
        EXPECT_EQ(wrapper->isValid(), c.builds) << c.name;
        const QStringList lines = messages();
        // Keeps the start index of the loop below from going negative when fewer messages arrive
        // than expected.
        ASSERT_GE(lines.size(), static_cast<qsizetype>(c.tail.size())) << c.name;
        std::vector<std::string> tail;
        for (qsizetype k = lines.size() - static_cast<qsizetype>(c.tail.size()); k < lines.size();
             ++k) {
            tail.push_back(lines[k].toStdString());
        }
        EXPECT_EQ(tail, c.tail) << c.name;
        if (c.builds) {
            EXPECT_EQ(wrapper->pathsCache().front().firstPoint, 0u) << c.name;
        }
    }
}

// One path file listed many times: the build fails as overlapping ranges do, without holding a
// read buffer (hundreds of KiB) open for every listing.
TEST_F(CacheFromIndexTest, OneFileListedManyTimesFailsWithoutHoldingItOpenEachTime) {
    set_->addPointToSetBase(3);
    // A single point with 20,000 entries, which makes the file large enough for buffers left open
    // to show in the memory figure.
    set_->addPaths("p.bin", 1, 2, binary::PointToSetPathResults,
                   ResultSetWriter::pathFile(0, 1, std::vector<uint32_t>(20000, 1)));
    // Includes the listing made by addPaths above, so the loop starts at 1 and adds 1,999 more.
    constexpr int kListings = 2000;
    for (int k = 1; k < kListings; ++k) {
        set_->listPaths("p.bin", 1, 2, binary::PointToSetPathResults);
    }
    // The peak never falls during a process, so the difference shows only growth beyond what was
    // reached before the build.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto wrapper = build();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_FALSE(wrapper->isValid());
    EXPECT_EQ(text_.count("Build binary cache: Cache path data from: p.bin."), kListings);
    // Both ranges cover only point 0. The next first point minus one is 0 - 1, which wraps to
    // 4294967295 in unsigned 32-bit arithmetic.
    EXPECT_EQ(lastMessage(),
              "Error: buildCacheFromIndexFile() cache not continuous: jumps from 0 to 4294967295");
    // Peak resident size in KiB: one buffer per listing would add about 1.5 GB; the sanitizer
    // build's quarantine of freed memory holds up to 256 MB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 512 * 1024);
}

// Both files cover points 0 to 2, so the build succeeds only if the file listed for point 3 is
// left out. Point 4 is accepted although the transmitter side has one location, since a lone
// location serves any request.
TEST_F(CacheFromIndexTest, RequestedTxPointSelectsPathFiles) {
    set_->addPointToSetBase(3);
    addPaths("p3.bin", 0, 3, binary::PointToSetPathResults, 3);
    addPaths("p4.bin", 0, 3, binary::PointToSetPathResults, 4);
    const auto wrapper = build(1, 2, 4);
    ASSERT_TRUE(wrapper->isValid()) << text_.toStdString();
    EXPECT_FALSE(text_.contains("p3.bin"));
    EXPECT_TRUE(text_.contains("Cache path data from: p4.bin."));
    ASSERT_EQ(wrapper->pathsCache().size(), 1u);
}

// Failure messages name the file under the canonical directory, progress messages as listed.
TEST_F(CacheFromIndexTest, FailurePathsAreCanonical) {
    // The set is written under the real directory and opened through a symbolic link, so a message
    // that kept the path as given would show "link". A local writer is needed because set_ writes
    // to dir_.
    const std::string real = makeDir("real");
    std::filesystem::create_directory_symlink(real, path("link"));
    ResultSetWriter set(real);
    set.addPointToSetBase(3);
    // No p.bin is written, so opening it fails. The expected message keeps "sub/../" as listed:
    // only the directory is made canonical, not the name from the index.
    set.listPaths("sub/../p.bin", 1, 2, binary::PointToSetPathResults);
    set.saveIndex();
    QString text;
    BinaryOutputFileWrapper wrapper(QString::fromStdString(path("link/set.bin.idx")),
                                    binary::BuildMode::BinaryIndex, 1, 2, -1, -1, &text);
    EXPECT_FALSE(wrapper.isValid());
    EXPECT_TRUE(text.endsWith(QString::fromStdString(
        "Error: buildCacheFromIndexFile() could not open paths " + real + "/sub/../p.bin")))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Found stationary loc: rx.sloc,"));
}

}  // namespace
