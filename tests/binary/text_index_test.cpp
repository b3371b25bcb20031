/*
 * Checks how a plain-text index becomes a wrapper over path files, and how the input power table
 * is read. The TextIndexTest cases write index lines to set.txt, build a wrapper from them and
 * look at its path cache, or at its refusal when a line or the sequence of point ranges is bad.
 * File names may hold blanks although fields are split at blanks, which is what joinTail makes
 * possible and why it has a test of its own. The last tests read power files directly, without a
 * wrapper.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <QDir>

#include "support/ResultSetFixture.h"
#include "support/TestFiles.h"
#include "writer/TextIndexWriter.h"
#include <rayfold/binary/BinaryOutputFileWrapper.h>
#include <rayfold/binary/InputPowerFile.h>

using namespace tarvix;
using binary::BinaryOutputFileWrapper;
using rayfold::test::ResultSetWriter;

namespace {

// Puts two path files into a fresh directory for each test: "a b.bin" for points 0 to 99 and
// "c.bin" for points 100 to 199. The second argument of pathFile is a count, whereas index lines
// name the last point.
class TextIndexTest : public rayfold::test::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        save("a b.bin", writer::pathResultsBytes(ResultSetWriter::pathFile(0, 100)));
        save("c.bin", writer::pathResultsBytes(ResultSetWriter::pathFile(100, 100)));
    }

    // Rewrites set.txt on each call, so one test can build several wrappers in turn. The two -1
    // arguments leave the transmitter and receiver points unspecified, and messages go to text_.
    std::unique_ptr<BinaryOutputFileWrapper> build(const std::vector<std::string>& lines) {
        writer::saveTextLines(path("set.txt"), lines);
        return std::make_unique<BinaryOutputFileWrapper>(QString::fromStdString(path("set.txt")),
                                                         binary::BuildMode::TextIndex, 1, 2, -1, -1,
                                                         &text_);
    }

    QString text_;
};

TEST_F(TextIndexTest, NamesWithBlanksInEitherOrder) {
    for (bool reversed : {false, true}) {
        std::vector<std::string> lines = {writer::textIndexPathsLine(0, 99, "a b.bin"),
                                          writer::textIndexPathsLine(100, 199, "c.bin")};
        if (reversed) {
            // The cache must come out ordered by first point whatever the order of the lines, so
            // the expectations below are the same for both rounds.
            std::swap(lines[0], lines[1]);
        }
        const auto wrapper = build(lines);
        ASSERT_TRUE(wrapper->isValid()) << reversed;
        EXPECT_TRUE(text_.isEmpty());
        EXPECT_EQ(wrapper->pathKind(), binary::PathKind::PointToSet);
        ASSERT_EQ(wrapper->pathsCache().size(), 2u);
        EXPECT_EQ(wrapper->pathsCache()[0].firstPoint, 0u);
        EXPECT_EQ(wrapper->pathsCache()[0].lastPoint, 99u);
        EXPECT_EQ(wrapper->pathsCache()[1].firstPoint, 100u);
        EXPECT_EQ(wrapper->pathsCache()[1].lastPoint, 199u);
        EXPECT_TRUE(wrapper->streamForPoint(0)->isOpen());
        EXPECT_EQ(wrapper->receiverPointCount(), 200u);
    }
}

TEST_F(TextIndexTest, CommentsAndEmptyLinesAreSkipped) {
    // Each comment line names a file that does not exist. If one of them were taken as a paths
    // line, the build would fail.
    const auto wrapper = build({"# 5 9 missing.bin", "// 5 9 missing.bin", "!5 9 missing.bin", "",
                                "0 99 a b.bin", "100 199 c.bin"});
    EXPECT_TRUE(wrapper->isValid());
}

TEST_F(TextIndexTest, InputPowerLineKeepsItsWholeName) {
    // Of two inputpower lines the last one wins. Neither named file is created, so a valid wrapper
    // also shows that the build does not require it to exist.
    const auto wrapper =
        build({"inputpower first.txt", "0 99 a b.bin", "inputpower my power.txt", "100 199 c.bin"});
    ASSERT_TRUE(wrapper->isValid());
    // The name is taken relative to the directory of the index, with its blank kept.
    const QString expected = QString::fromStdString(dir_) + QDir::separator() + "my power.txt";
    EXPECT_EQ(wrapper->inputPowerFile(0), expected);
    EXPECT_EQ(wrapper->inputPowerFile(1), QString());
    EXPECT_EQ(wrapper->inputPowerFiles().size(), 1u);
}

TEST_F(TextIndexTest, BadIndexesFailSilently) {
    // In all these cases the whole index is refused, even if only one line is bad, as in the
    // first. Ranges must begin at 0 and join without a hole: 99 followed by 101 is a gap. The
    // range is judged by the index line, since "c.bin" itself starts at 100.
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"first above last", {"99 0 a b.bin", "100 199 c.bin"}},
        {"not a number", {"0 x9 a b.bin"}},
        {"only two numbers", {"0 99"}},
        {"empty name", {"0 99 "}},
        {"one part", {"0"}},
        {"leading blank", {" 0 99 a b.bin"}},
        {"missing file", {"0 99 missing.bin"}},
        {"gap", {"0 99 a b.bin", "101 200 c.bin"}},
        {"not from 0", {"1 99 a b.bin"}},
        {"no paths line", {"inputpower p.txt"}},
        {"empty", {}},
    };
    for (const auto& [name, lines] : cases) {
        text_.clear();
        const auto wrapper = build(lines);
        EXPECT_FALSE(wrapper->isValid()) << name;
        // Unlike a build from a binary index, a failed text index leaves no message, so callers
        // have only isValid to go by.
        EXPECT_TRUE(text_.isEmpty()) << name;
        EXPECT_EQ(wrapper->receiverPointCount(), 0u) << name;
    }
}

// joinTail leaves at most n parts by putting everything from part n - 1 onward back together with
// single blanks. Splitting "0 9 a b  c" yields an empty part between b and c, and that part
// restores the double blank in "a b  c". A list that has no more than n parts stays as it is.
TEST(JoinTail, JoinsFromThePositionOnward) {
    const struct {
        QString line;
        int n;
        QStringList expected;
    } cases[] = {
        {"0 9 a b  c", 3, {"0", "9", "a b  c"}},
        {"0 9 a", 3, {"0", "9", "a"}},
        {"0 9", 3, {"0", "9"}},
        {"inputpower x y", 2, {"inputpower", "x y"}},
        {"a b c", 1, {"a b c"}},
    };
    for (const auto& c : cases) {
        QStringList parts = c.line.split(' ');
        BinaryOutputFileWrapper::joinTail(parts, c.n);
        EXPECT_EQ(parts, c.expected) << c.line.toStdString();
    }
}

class InputPowerFileTest : public rayfold::test::TempDirTest {};

TEST_F(InputPowerFileTest, LinesOfExactlyIndexAndPower) {
    // Only a line of exactly two fields with an index from 0 to 65535 counts. "4  0.5" splits into
    // three parts because of its double blank, 70000 and -1 do not fit the 16-bit key, and the
    // later "3 0.25" replaces "3 0.5".
    writer::saveTextLines(path("power.txt"), {
                                                 "3 0.5",
                                                 "4  0.5",
                                                 "#5 0.5",
                                                 "//6 0.5",
                                                 "!7 0.5",
                                                 "",
                                                 "70000 0.5",
                                                 "8 0.5 1",
                                                 "9 watts",
                                                 "-1 0.5",
                                                 "65535 2e-3",
                                                 "3 0.25",
                                             });
    const auto table = binary::readInputPowerFile(QString::fromStdString(path("power.txt")));
    const std::map<uint16_t, double> expected = {{3, 0.25}, {65535, 2e-3}};
    EXPECT_EQ(table, expected);
    // A file that is not there gives an empty table rather than an error.
    EXPECT_TRUE(binary::readInputPowerFile(QString::fromStdString(path("none.txt"))).empty());
}

TEST_F(InputPowerFileTest, WriterLinesReadBack) {
    writer::saveTextLines(path("power.txt"),
                          {writer::inputPowerLine(0, 0.1), writer::inputPowerLine(2, 1.0 / 3.0)});
    const auto table = binary::readInputPowerFile(QString::fromStdString(path("power.txt")));
    // The doubles are compared exactly, so the written text must carry enough digits to restore
    // 1/3 to the last bit.
    const std::map<uint16_t, double> expected = {{0, 0.1}, {2, 1.0 / 3.0}};
    EXPECT_EQ(table, expected);
}

}  // namespace
