// The export in-process: what a walk hands an output form, what it counts into the directory's
// report, and a directory that throws.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/DirectoryReport.h"
#include "app/base/RunMessages.h"
#include "app/export/CsvExport.h"
#include "app/export/ResultSet.h"
#include "app/output/OutputForm.h"
#include "app/run/Run.h"
#include "support/ResultSetFixture.h"
#include "support/TestFiles.h"

namespace {

using rayfold::Combination;
using rayfold::DirectoryReport;
using rayfold::LocalPosition;
using rayfold::MessageKind;
using rayfold::PairDescription;
using rayfold::PathRecord;
using rayfold::test::ResultSetWriter;

// Keeps lines and reasons in separate lists, so their order relative to each other is lost; each
// reason is stored as "path: why".
struct RecordedMessages : rayfold::RunMessages {
    std::vector<std::string> lines;
    std::vector<std::string> reasons;
    void line(MessageKind, std::string_view text) override { lines.emplace_back(text); }
    void reason(std::string_view path, std::string_view why) override {
        reasons.push_back(std::string(path) + ": " + std::string(why));
    }
};

// Every call of a walk, as text.
struct RecordingForm : rayfold::OutputForm {
    std::vector<std::string> calls;
    std::vector<double> firstPowers;

    // std::to_string prints six decimals, so x = 10 gives "(10.000000, 0.000000, 0.000000)". As
    // text, even NaN coordinates compare equal, which they would not as numbers.
    static std::string position(const LocalPosition& p) {
        std::string text = "(";
        text.append(std::to_string(p.x)).append(", ").append(std::to_string(p.y)).append(", ");
        return text.append(std::to_string(p.z)).append(")");
    }
    bool beginPair(const PairDescription& pair, const LocalPosition& tx) override {
        // The three counts are written without separators: one transmit element, two receive
        // elements and two instances read "122". That is unambiguous only while each is a single
        // digit.
        calls.push_back("begin tx " + std::to_string(pair.txSetId) + " rx " +
                        std::to_string(pair.rxSetId) + " counts " +
                        std::to_string(pair.txElements) + std::to_string(pair.rxElements) +
                        std::to_string(pair.instances) + " points " +
                        std::to_string(pair.receiverPoints) + " at " + position(tx));
        return true;
    }
    void receiverPosition(uint32_t point, const LocalPosition& p) override {
        calls.push_back("point " + std::to_string(point) + " at " + position(p));
    }
    bool writeCombination(const Combination& c, std::span<const PathRecord> records) override {
        // The digits run together as point, transmit element, receive element and instance, so
        // "combination 2011" is point 2, elements 0 and 1, instance 1.
        calls.push_back("combination " + std::to_string(c.rxPoint) + std::to_string(c.txElement) +
                        std::to_string(c.rxElement) + std::to_string(c.instance) + " paths " +
                        std::to_string(records.size()));
        // Needs at least one record, as front() on an empty span is undefined; the fixture gives
        // each point two paths.
        firstPowers.push_back(records.front().powerDbm);
        return true;
    }
    bool endPair() override {
        calls.push_back("end");
        return true;
    }
};

// Accepts the pair and its positions like its base, then fails at the first combination, so the
// exception comes from the middle of a walk.
struct ThrowingForm : RecordingForm {
    bool writeCombination(const Combination&, std::span<const PathRecord>) override {
        throw std::bad_alloc();
    }
};

struct PositionlessForm : RecordingForm {
    bool wantsPositions() const override { return false; }
};

class PairExportTest : public rayfold::test::TempDirTest {
  protected:
    // Three receiver points with two paths each (ids 1 and 3), 1 x 2 elements, 2 instances.
    rayfold::ResultSet loadedSet() {
        ResultSetWriter writer(dir_);
        writer.addPointToSetBase(3);
        writer.addPaths("paths.bin", 1, 2, 1, ResultSetWriter::pathFile(0, 3, {1, 3}, 1, 2, 2));
        writer.saveIndex();
        rayfold::ResultSet set;
        // The directory has to be set before loading, because loadResultSet is given no other path
        // to read from.
        set.directory = QString::fromStdString(dir_);
        // Loading gets a report of its own, which is dropped, so the counts the tests check come
        // from the export alone.
        rayfold::DirectoryReport loading;
        set.loaded = rayfold::loadResultSet(set, rayfold::silentMessages(), loading);
        return set;
    }
};

TEST_F(PairExportTest, WalkGivesTheFormEveryPointAndCombinationInOrder) {
    const rayfold::ResultSet set = loadedSet();
    ASSERT_TRUE(set.loaded);
    RecordedMessages messages;
    DirectoryReport report;
    RecordingForm form;
    EXPECT_TRUE(rayfold::exportResultSet(set, form, messages, report));

    // The fixture puts the receive element of point p at x = 10 p, the transmitter at 0.
    std::vector<std::string> expected = {"begin tx 1 rx 2 counts 122 points 3 at " +
                                         RecordingForm::position({0, 0, 0})};
    // A point has the same power in all four of its combinations. For point 0, 1e-6 W gives 10 *
    // (-6) + 30 = -30 dBm; for point 1, 2e-6 W gives about -26.99 dBm.
    std::vector<double> powers;
    for (uint32_t p = 0; p < 3; ++p) {
        expected.push_back("point " + std::to_string(p) + " at " +
                           RecordingForm::position({10.0 * p, 0, 0}));
        // Each string is transmit element, receive element and instance, with the instance
        // changing fastest. The point's position comes once, before its four combinations, which
        // makes twelve combinations for three points.
        for (const char* elementsAndInstance : {"000", "001", "010", "011"}) {
            expected.push_back("combination " + std::to_string(p) + elementsAndInstance +
                               " paths 2");
            // Path 0 of point p: 1e-6 (p + 1) W, in dBmW.
            powers.push_back(10 * std::log10(1e-6 * (p + 1)) + 30);
        }
    }
    expected.push_back("end");
    EXPECT_EQ(form.calls, expected);
    // The powers are compared exactly, with no tolerance, so the expected values depend on the
    // order of the arithmetic above.
    EXPECT_EQ(form.firstPowers, powers);
    EXPECT_EQ(report.pairs, 1u);
    EXPECT_EQ(report.receiverPoints, 3u);
    EXPECT_EQ(report.warnings, 3u);  // no ".p2m" files
    EXPECT_TRUE(report.exported);
}

TEST_F(PairExportTest, CsvExportCountsFilesBytesAndAPointSkippedOnce) {
    rayfold::ResultSet set = loadedSet();
    // Point 0 lists one path of the two it holds: one error for its four combinations.
    save("pathids.txSet001.txPt001.rxSet002.rxPt001.p2m", {'1', ' ', 'a', '\n'});
    RecordedMessages messages;
    DirectoryReport report;
    // The report filled while loading is gone, so its flag is carried over from the set by hand.
    report.loaded = set.loaded;
    EXPECT_TRUE(rayfold::exportResultSet(set, messages, report));

    // The files are counted and measured on disk, independently of the report. The order in which
    // the directory lists them does not matter for sums.
    uint64_t bytes = 0;
    size_t files = 0;
    for (const auto& item : std::filesystem::directory_iterator(dir_)) {
        if (item.path().extension() == ".csv") {
            bytes += item.file_size();
            ++files;
        }
    }
    // Three points with four combinations would make twelve files; the four of point 0 are not
    // written.
    EXPECT_EQ(files, 8u);
    EXPECT_EQ(report.filesWritten, 8u);
    EXPECT_EQ(report.bytesWritten, bytes);
    // The skipped point counts once here, not once for each of its four combinations.
    EXPECT_EQ(report.combinationsSkipped, 1u);
    // Points 1 and 2 still have no identifier file; point 0 now has one, so its trouble is an
    // error and not a warning.
    EXPECT_EQ(report.warnings, 2u);
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0].file, dir_ + "/pathids.txSet001.txPt001.rxSet002.rxPt001.p2m");
    EXPECT_EQ(messages.reasons.size(), 1u);
    // The two flags part ways here: the walk reached its end, so the set counts as exported, but
    // with an error on record it is not complete.
    EXPECT_TRUE(report.exported);
    EXPECT_FALSE(report.complete());
}

// Out of memory inside one directory fails that directory with its reason; the caller goes on.
TEST_F(PairExportTest, AnExceptionFailsTheDirectoryAlone) {
    const rayfold::ResultSet set = loadedSet();
    RecordedMessages messages;
    DirectoryReport report;
    ThrowingForm form;
    // The bad_alloc must not leave exportResultSet; it comes back as false, with the same reason
    // both in the messages and in the report.
    EXPECT_FALSE(rayfold::exportResultSet(set, form, messages, report));
    EXPECT_FALSE(report.exported);
    EXPECT_EQ(messages.reasons, std::vector<std::string>{dir_ + ": out of memory"});
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0].reason, "out of memory");
}

}  // namespace

// A form that wants no positions still hears of every point, with none read for it.
TEST_F(PairExportTest, AFormWithoutPositionsIsGivenNone) {
    const rayfold::ResultSet set = loadedSet();
    ASSERT_TRUE(set.loaded);
    RecordedMessages messages;
    DirectoryReport report;
    RecordingForm withPositions;
    PositionlessForm without;
    EXPECT_TRUE(rayfold::exportResultSet(set, withPositions, messages, report));
    EXPECT_TRUE(rayfold::exportResultSet(set, without, messages, report));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The expected calls are those of the form with positions, with only the coordinates replaced
    // below. Everything else, including order, counts and combinations, must therefore be the same
    // for both forms.
    std::vector<std::string> expected = withPositions.calls;
    for (uint32_t p = 0; p < 3; ++p) {
        const auto at = std::find(
            expected.begin(), expected.end(),
            "point " + std::to_string(p) + " at " + RecordingForm::position({10.0 * p, 0, 0}));
        // Guards the assignment that follows, since writing through end() would be undefined.
        ASSERT_NE(at, expected.end()) << p;
        *at = "point " + std::to_string(p) + " at " + RecordingForm::position({nan, nan, nan});
    }
    EXPECT_EQ(without.calls, expected);
}
