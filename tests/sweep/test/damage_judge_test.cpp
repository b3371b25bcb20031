/*
 * Checks how stored bytes map to CSV columns and how exports of damaged input are judged, all in
 * memory and without running an export. onePathFile builds a file with a single path, Fixture
 * pairs it with the CSV text of a clean run, and the judge tests hand in made-up outcomes and CSV
 * texts. Where a case compares only the number of problems, it is built so that at most one rule
 * breaks.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sweep/DamageJudge.h"
#include "sweep/StoredValues.h"
#include "writer/PathResultsWriter.h"

namespace rayfold::sweep {
namespace {

const std::string kCsv = "cir.txSet001.txPt001.rxSet002.rxPt001.txEl001.rxEl001.inst001.csv";
const std::string kHeader =
    "#PathID,Interactions,PathType,Power(dBmW),Phase(deg),ToA(s),"
    "AoAPhi(deg),AoATheta(deg),AoDPhi(deg),AoDTheta(deg)\n";
const std::string kCleanText = kHeader + "17,Tx-R-Rx,specular,-60,10,1e-06,1,2,3,4\n";

// One point, one specular path, one element pair, one instance, current form.
std::vector<uint8_t> onePathFile() {
    tarvix::writer::PathResultsDescription file;
    tarvix::writer::PathDescription path;
    path.pathId = 17;
    path.elements.push_back({0.1, 0.2, 0.3, 0.4, {{1e-9, 0.5, 1e-6}}});
    file.points.push_back({path});
    return tarvix::writer::pathResultsBytes(file);
}

// Members are initialized in the order declared, and this order is needed: values is built from
// files and clean, and judge keeps a reference to values. A copied Fixture would hold a judge that
// still refers to the first one's values, so each test builds its own in place.
struct Fixture {
    std::map<std::string, std::vector<uint8_t>> files{{"paths.bin", onePathFile()}};
    std::map<std::string, std::string> clean{{kCsv, kCleanText}};
    StoredValues values{files, {{"paths.bin", {kCsv}}}, clean};
    DamageJudge judge{clean, values, {"paths.bin"}, Limits{}};
};

// Offsets by hand: preamble 9 + 1 + 2 + 21 ("PointToSetPathResults") + 2 = 35, fixed fields
// 8 + 8 + 6, 7 reserved bytes: the offset table at 64, one offset and the trailer, the list at
// 80 (count), the path at 84: id 84, source 88, angles 92..123, power 124, phase 132, time 140.
TEST(StoredValuesTest, MapsEachFieldOfAPathToItsColumn) {
    const Fixture f;
    struct Case {
        size_t offset;
        std::optional<Feed::Kind> kind;
        std::vector<int> columns;
    };
    // The offsets sit at the edges of the ranges: 83 is the last byte of the count and 84 the
    // first of the identifier, 123 ends the four 8-byte angles that start at 92, and 148 is one
    // past the time. Byte 90, in the source field, is a stored value that feeds no column, which
    // is not the same as the nullopt of a structure byte.
    const Case cases[] = {
        {0, std::nullopt, {}},
        {83, std::nullopt, {}},
        {84, Feed::Identifier, {}},
        {90, Feed::Value, {}},
        {92, Feed::Value, {AoaPhiColumn}},
        {123, Feed::Value, {AodThetaColumn}},
        {124, Feed::Value, {PowerColumn}},
        {139, Feed::Value, {PhaseColumn}},
        {147, Feed::Value, {ToaColumn}},
        {148, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const auto feed = f.values.feedAt("paths.bin", c.offset);
        ASSERT_EQ(feed.has_value(), c.kind.has_value()) << "offset " << c.offset;
        if (feed) {
            EXPECT_EQ(feed->kind, *c.kind) << "offset " << c.offset;
            EXPECT_EQ(feed->columns, c.columns) << "offset " << c.offset;
            EXPECT_EQ(feed->csvNames, std::vector<std::string>{kCsv});
        }
    }
}

TEST(StoredValuesTest, RefusesALayoutTheCleanRunContradicts) {
    const std::map<std::string, std::vector<uint8_t>> files{{"paths.bin", onePathFile()}};
    // The file stores one path but this CSV text lists two rows, so the constructor must throw
    // rather than map values to the wrong row.
    const std::map<std::string, std::string> twoRows{
        {kCsv, kCleanText + "33,Tx-D-Rx,specular,-70,0,1e-06,1,2,3,4\n"}};
    EXPECT_THROW(StoredValues(files, {{"paths.bin", {kCsv}}}, twoRows), std::runtime_error);
}

TEST(DamageJudgeTest, AllowsOnlyTheFieldsTheDamagedValueFeeds) {
    const Fixture f;
    const std::string powerChanged = kHeader + "17,Tx-R-Rx,specular,-57,10,1e-06,1,2,3,4\n";
    const std::string phaseChanged = kHeader + "17,Tx-R-Rx,specular,-60,11,1e-06,1,2,3,4\n";
    ExportOutcome exitedOk;
    exitedOk.status = 0;
    ExportOutcome exitedFailed;
    exitedFailed.status = 1;
    // A missing file is accounted for only by a warning that names the entry that held it.
    ExportOutcome passedOver;
    passedOver.status = 0;
    passedOver.output =
        "rayfold: /d/x.bin.idx: passes over paths.bin: path entry type 'z' is not one rayfold "
        "reads\n";
    ExportOutcome passedOverAnother = passedOver;
    passedOverAnother.output =
        "rayfold: /d/x.bin.idx: passes over other.bin: path entry type 'z' is not one rayfold "
        "reads\n";
    // Byte 130 lies in the power field (124 to 131), while byte 80 belongs to the list's count,
    // which is structure and feeds nothing. The cut at 100 ends the file among the angles, before
    // the power.
    const Damage powerFlip{"paths.bin", Damage::Flip, 0, 130, 0x01};
    const Damage countFlip{"paths.bin", Damage::Flip, 0, 80, 0x01};
    const Damage cut{"paths.bin", Damage::Cut, 100, 0, 0};
    struct Case {
        const char* what;
        Damage damage;
        ExportOutcome outcome;
        std::map<std::string, std::string> written;
        size_t problems;
    };
    // A lost CSV file is excused by a failing exit or by a warning that names paths.bin. The last
    // case lacks kCsv as well, but its exit status 1 excuses that, which leaves the unknown name
    // as the one problem.
    const Case cases[] = {
        {"power flip, power differs", powerFlip, exitedOk, {{kCsv, powerChanged}}, 0},
        {"power flip, phase differs", powerFlip, exitedOk, {{kCsv, phaseChanged}}, 1},
        {"count flip, power differs", countFlip, exitedOk, {{kCsv, powerChanged}}, 1},
        {"cut, file lost, exit 1", cut, exitedFailed, {}, 0},
        {"cut, file lost, exit 0", cut, exitedOk, {}, 1},
        {"file lost, its entry passed over", cut, passedOver, {}, 0},
        {"file lost, another entry passed over", cut, passedOverAnother, {}, 1},
        {"cut, file kept", cut, exitedOk, {{kCsv, kCleanText}}, 0},
        {"cut, a new file", cut, exitedFailed, {{"cir.other.csv", kCleanText}}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.judge.judge(c.damage, c.outcome, c.written, {}).size(), c.problems) << c.what;
    }
}

// A comma damaged into an interaction string changes that field alone when the string is quoted;
// a row it splits into eleven fields is corrupt.
TEST(DamageJudgeTest, ACommaInADamagedWordFeedsOnlyItsQuotedField) {
    const std::string ids = "pathids.txSet001.txPt001.rxSet002.rxPt001.p2m";
    const std::string text = "17 Tx-R-Rx\n";
    const std::map<std::string, std::vector<uint8_t>> files{{"paths.bin", onePathFile()},
                                                            {ids, {text.begin(), text.end()}}};
    const std::map<std::string, std::string> clean{{kCsv, kCleanText}};
    const StoredValues values{files, {{"paths.bin", {kCsv}}}, clean};
    const DamageJudge judge{clean, values, {"paths.bin", ids}, Limits{}};
    ExportOutcome exitedOk;
    exitedOk.status = 0;
    // Byte 6 is the R of "Tx-R-Rx".
    const Damage comma{ids, Damage::Flip, 0, 6, 'R' ^ ','};
    const std::string quoted = kHeader + "17,\"Tx-,-Rx\",specular,-60,10,1e-06,1,2,3,4\n";
    const std::string quotedAndPhase = kHeader + "17,\"Tx-,-Rx\",specular,-60,11,1e-06,1,2,3,4\n";
    // Unquoted, the comma splits the interactions into Tx- and -Rx, so the row has 11 fields in
    // place of 10; the judge is expected to report the row itself and nothing else.
    const std::string split = kHeader + "17,Tx-,-Rx,specular,-60,10,1e-06,1,2,3,4\n";
    EXPECT_EQ(judge.judge(comma, exitedOk, {{kCsv, quoted}}, {}).size(), 0u);
    EXPECT_EQ(judge.judge(comma, exitedOk, {{kCsv, quotedAndPhase}}, {}).size(), 1u);
    EXPECT_EQ(judge.judge(comma, exitedOk, {{kCsv, split}}, {}),
              std::vector<std::string>{"changed " + kCsv + " (row 1 has 11 fields)"});
    // CSV writes a quote inside a quoted field twice, so the field below reads back as Tx-"-Rx,
    // still a change to one field.
    const Damage quote{ids, Damage::Flip, 0, 6, 'R' ^ '"'};
    const std::string doubled = kHeader + "17,\"Tx-\"\"-Rx\",specular,-60,10,1e-06,1,2,3,4\n";
    EXPECT_EQ(judge.judge(quote, exitedOk, {{kCsv, doubled}}, {}).size(), 0u);
}

TEST(DamageJudgeTest, ReportsBoundsAndLeftovers) {
    const Fixture f;
    const Damage cut{"paths.bin", Damage::Cut, 100, 0, 0};
    ExportOutcome hung;
    hung.timedOut = true;
    ExportOutcome crashed;
    crashed.signal = 11;
    ExportOutcome reported;
    reported.status = 1;
    reported.output = "==1==ERROR: AddressSanitizer: heap-buffer-overflow";
    // The CSV text handed in is the clean one, so a problem can come only from the outcome. Exit
    // status 1 is allowed for a cut file, which leaves the sanitizer text as the reason the third
    // outcome is reported.
    for (const ExportOutcome& outcome : {hung, crashed, reported}) {
        EXPECT_FALSE(f.judge.judge(cut, outcome, {{kCsv, kCleanText}}, {}).empty());
    }
    ExportOutcome ok;
    ok.status = 0;
    EXPECT_EQ(f.judge.judge(cut, ok, {{kCsv, kCleanText}}, {".tmp-cir.csv"}).size(), 1u);
}

}  // namespace
}  // namespace rayfold::sweep
