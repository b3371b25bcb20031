#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/export/PathIdFile.h"
#include "app/output/CsvRow.h"
#include "support/TestFiles.h"

namespace {

using rayfold::appendCsvNumber;
using rayfold::parsePathIds;
using rayfold::PathIdEntry;

// Starts from an empty string, since appendCsvNumber adds to what is there.
std::string number(double value) {
    std::string out;
    appendCsvNumber(out, value);
    return out;
}

// Twelve significant digits, with the exponent form for exponents below -4 or from 12 on. So
// 999999999999 is written out and 1e12 is not, and 0.0001 stays plain while 0.00001234 becomes
// 1.234e-05. Zero keeps its sign, NaN loses it.
TEST(CsvNumber, GeneralFormWithTwelveDigits) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.5e-7, "1.5e-07"},
        {1e12, "1e+12"},
        {999999999999.0, "999999999999"},
        {-1.0 / 3, "-0.333333333333"},
        {100.5, "100.5"},
        {0.0001, "0.0001"},
        {0.00001234, "1.234e-05"},
        {1e-300, "1e-300"},
        {inf, "inf"},
        {-inf, "-inf"},
        {nan, "nan"},
        {-nan, "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(number(c.value), c.text) << c.text;
    }
}

TEST(CsvRow, TenFieldsAndTheTypeFromTheLowBits) {
    rayfold::PathRecord record;
    // 35 is 2 * 16 + 3, and type 3 is "display".
    record.pathId = 35;
    record.interactions = "Tx-R-\xE9-Rx";  // bytes pass through unchanged
    record.powerDbm = -80.25;
    record.phaseDeg = 180;
    record.toaSeconds = 1.5e-7;
    record.aoaPhiDeg = -90;
    record.aoaThetaDeg = 45;
    // More than a full turn, to show that angles are written as given and not wrapped.
    record.aodPhiDeg = 1260;
    record.aodThetaDeg = 0;
    // Text already in the string must survive, as rows are appended to one buffer.
    std::string out = "x";
    rayfold::writeCsvRow(out, record);
    EXPECT_EQ(out, "x35,Tx-R-\xE9-Rx,display,-80.25,180,1.5e-07,-90,45,1260,0\n");
    // 40 is 2 * 16 + 8, a type without a name. The empty interaction string leaves its field
    // empty, so the two commas meet.
    record.pathId = 40;
    record.interactions.clear();
    out.clear();
    rayfold::writeCsvRow(out, record);
    EXPECT_EQ(out.substr(0, 11), "40,,unknown");
}

// A string with a comma or a double quote is one quoted field (RFC 4180), in rows of both
// writers; every other string is written as it is.
TEST(CsvRow, InteractionStringsWithCommasOrQuotesAreQuoted) {
    // Inside a quoted field each double quote is doubled, so a lone one becomes four: the outer
    // pair and the doubled character. A single quote has no special meaning and needs no quoting.
    const struct {
        const char* interactions;
        const char* field;
    } cases[] = {
        {"Tx-R-D-Rx", "Tx-R-D-Rx"},
        {"Tx-R,Rx", "\"Tx-R,Rx\""},
        {",", "\",\""},
        {"Tx-\"R\"-Rx", "\"Tx-\"\"R\"\"-Rx\""},
        {"\"", "\"\"\"\""},
        {"a,\"b", "\"a,\"\"b\""},
        {"'", "'"},
    };
    // One writer serves all the cases, so anything it keeps from an earlier row would show up in a
    // later one.
    rayfold::CsvRowWriter writer;
    for (const auto& c : cases) {
        rayfold::PathRecord record;
        record.pathId = 1;
        record.interactions = c.interactions;
        // Id 1 has type 1, "specular"; the seven zeros are the number fields the record leaves at
        // their defaults.
        const std::string expected = std::string("1,") + c.field + ",specular,0,0,0,0,0,0,0\n";
        std::string out;
        rayfold::writeCsvRow(out, record);
        EXPECT_EQ(out, expected) << c.interactions;
        out.clear();
        writer.beginFile();
        writer.append(out, record);
        EXPECT_EQ(out, expected) << c.interactions;
    }
}

// Files in a row as a walk writes them: rows that keep their angles, a row whose angle changes
// only in its sign of zero, one that turns NaN, and a file with fewer rows than the last.
TEST(CsvRow, WriterReformatsEveryAngleThatChanges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Two angles vary with the arguments and two stay fixed at 90 and -45, so each row mixes
    // angles that change with angles that do not.
    auto row = [](uint32_t id, double power, double aoaPhi, double aodTheta) {
        rayfold::PathRecord record;
        record.pathId = id;
        record.powerDbm = power;
        record.aoaPhiDeg = aoaPhi;
        record.aoaThetaDeg = 90;
        record.aodPhiDeg = -45;
        record.aodThetaDeg = aodTheta;
        return record;
    };
    // The second file repeats the angles of the first with new powers. In the third, 0 becomes
    // -0.0, which compares equal to it, so a comparison by value would leave "0" where "-0" is
    // due. The fourth has a single row, and the fifth goes back to the first values, where text
    // left from the third or fourth would be wrong.
    const struct {
        std::vector<rayfold::PathRecord> rows;
        const char* text;
    } files[] = {
        {{row(1, -80, 10, 0), row(3, -90, 20, 5)},
         "1,,specular,-80,0,0,10,90,-45,0\n"
         "3,,display,-90,0,0,20,90,-45,5\n"},
        {{row(1, -81, 10, 0), row(3, -91, 20, 5)},
         "1,,specular,-81,0,0,10,90,-45,0\n"
         "3,,display,-91,0,0,20,90,-45,5\n"},
        {{row(1, -80, 10, -0.0), row(3, -90, nan, 5)},
         "1,,specular,-80,0,0,10,90,-45,-0\n"
         "3,,display,-90,0,0,nan,90,-45,5\n"},
        {{row(4, -70, 1.5, 0)}, "4,,diffuse_scattering,-70,0,0,1.5,90,-45,0\n"},
        {{row(1, -80, 10, 0), row(3, -90, 20, 5)},
         "1,,specular,-80,0,0,10,90,-45,0\n"
         "3,,display,-90,0,0,20,90,-45,5\n"},
    };
    // Lives across the files, with beginFile() called ahead of the rows of each; a new writer per
    // file would have nothing old to carry over and would prove nothing.
    rayfold::CsvRowWriter writer;
    for (const auto& file : files) {
        std::string out;
        writer.beginFile();
        for (const rayfold::PathRecord& record : file.rows) {
            writer.append(out, record);
        }
        EXPECT_EQ(out, file.text);
    }
}

TEST(PathTypeName, EveryCode) {
    const char* const names[] = {"unknown",           "specular",           "aggregate_PO",
                                 "display",           "diffuse_scattering", "time_bin",
                                 "arrival_angle_bin", "departure_angle_bin"};
    for (uint32_t code = 0; code < 8; ++code) {
        EXPECT_EQ(rayfold::pathTypeName(code), names[code]);
    }
    // 17 has the low bits of type 1 but is still unknown, so the function does not mask its
    // argument. A caller holding a path id must reduce it to the type first.
    for (uint32_t code : {8u, 15u, 17u, 0xFFFFFFFFu}) {
        EXPECT_EQ(rayfold::pathTypeName(code), "unknown");
    }
    // The one named code above 7. It does not fit in four bits, so no path id can yield it.
    EXPECT_EQ(rayfold::pathTypeName(16), "any");
}

TEST(PathIds, PairsKeptByTypeInTextOrder) {
    // Types 1, 3 and 4 are kept. Of the ids 33 to 40, which have types 1 to 8, that leaves 33, 35
    // and 36; id 16 has type 0 and goes too. "017" is read as 17, not as octal 15, and a word of
    // exactly 4096 bytes still passes.
    const struct {
        const char* name;
        std::string text;
        std::vector<PathIdEntry> entries;
    } cases[] = {
        {"one pair and a line end", "17 Tx-R-Rx\n", {{17, "Tx-R-Rx"}}},
        {"types 1, 3 and 4 kept in order",
         "33 a\n34 b\n35 c\n36 d\n37 e\n38 f\n39 g\n40 h\n16 i\n",
         {{33, "a"}, {35, "c"}, {36, "d"}}},
        {"any white space", "\t 17\r\nTx-Rx\v\f19 x ", {{17, "Tx-Rx"}, {19, "x"}}},
        {"only types the queries leave out", "18 a 21 b 22 c 23 d\n", {}},
        {"empty", "", {}},
        {"white space only", " \n\n ", {}},
        {"the largest id", "4294967283 a\n", {{4294967283u, "a"}}},
        {"leading zeros are decimal", "017 a\n", {{17, "a"}}},
        {"high bytes in a word", "17 \xC3\xA9\xFF\n", {{17, "\xC3\xA9\xFF"}}},
        {"a word of the largest size",
         "17 " + std::string(4096, 'w') + "\n",
         {{17, std::string(4096, 'w')}}},
    };
    for (const auto& c : cases) {
        // The expected list is wrapped in an optional because an empty list is a valid result, for
        // a text without pairs, and differs from nullopt, which means damage.
        EXPECT_EQ(parsePathIds(c.text), std::optional(c.entries)) << c.name;
    }
}

// A cut copy would export its shortened last string as whole, or an empty one; a token no real
// file holds would make the parser hold an unbounded token; a damaged line end joins a word to
// the next identifier, so that a word comes where an identifier is due.
TEST(PathIds, TextCutMisalignedOrWithAnOversizedTokenIsDamaged) {
    // White space must end each token, the last included, so a text without it counts as cut.
    // 4294967297 is 2^32 + 1: wrapped to 32 bits it would turn into id 1, a type that is kept, so
    // the overflow has to be noticed. In the case with "&" the joined word is accepted and the
    // next word then fails as an identifier.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"cut inside the last word", "17 Tx-R-Rx\n33 Tx-R"},
        {"cut inside an identifier", "17 a\n3"},
        {"cut inside a word where an identifier is due", "17 a\njun"},
        {"cut after an identifier and its blank", "17 a\n33 "},
        {"cut right after an identifier", "17 a 33\n"},
        {"a line end turned printable", "17 Tx-R-Rx&33 Tx-D-Rx\n"},
        {"a word where an id is due", "17 a junk 33 b\n"},
        {"a signed id", "17 a +33 b\n"},
        {"a number with a tail", "17 a 33x b\n"},
        {"an id above 2^32 - 1", "17 a 4294967297 b\n"},
        {"a bad identifier before a cut", "17 a junk 33 b"},
        {"a word one byte over the limit", "17 " + std::string(4097, 'w') + "\n"},
        {"an identifier over the limit", std::string(5000, '1') + " a\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parsePathIds(c.text), std::nullopt) << c.name;
    }
}

TEST(PathIds, PiecesSplitAnywhereParseAsTheWholeText) {
    const std::string text = "17 Tx-R-Rx\n33 Tx-D-Rx\n2 x\n36 Tx-S-Rx\n";
    const std::vector<PathIdEntry> expected = {{17, "Tx-R-Rx"}, {33, "Tx-D-Rx"}, {36, "Tx-S-Rx"}};
    // Both ends are included, so an empty first or second piece is tried too. A cut at 1 splits
    // "17" into "1" and "7", which the parser must carry over as one number; a cut just after a
    // blank must not produce an empty token. Each cut needs a new parser, as it keeps state
    // between the pieces.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        rayfold::PathIdParser parser;
        parser.feed(std::string_view(text).substr(0, cut));
        parser.feed(std::string_view(text).substr(cut));
        EXPECT_EQ(parser.finish(), std::optional(expected)) << cut;
    }
}

class PathIdFiles : public rayfold::test::TempDirTest {};

TEST_F(PathIdFiles, OnlyAWholeRegularFileIsRead) {
    using Outcome = rayfold::PathIdRead::Outcome;
    // A missing file has its own outcome and no reason, which sets it apart from one that is there
    // but cannot be used.
    const rayfold::PathIdRead missing = rayfold::readPathIdFile(path("none.p2m"));
    EXPECT_EQ(missing.outcome, Outcome::Missing);
    EXPECT_EQ(missing.reason, "");
    // A device would never end (/dev/zero) and a FIFO would block the open.
    const std::string fifo = path("fifo.p2m");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The directory, the device and the FIFO must be told apart from a file before any read. If
    // one were read, the test would hang instead of failing.
    for (const std::string& name : {dir_, std::string("/dev/zero"), fifo}) {
        const rayfold::PathIdRead read = rayfold::readPathIdFile(name);
        EXPECT_EQ(read.outcome, Outcome::Unusable) << name;
        EXPECT_EQ(read.reason, "not a regular file") << name;
    }
    // The five bytes are "17 Tx" with no white space at the end, so the word may be incomplete.
    const rayfold::PathIdRead cut =
        rayfold::readPathIdFile(save("cut.p2m", {'1', '7', ' ', 'T', 'x'}));
    EXPECT_EQ(cut.outcome, Outcome::Unusable);
    EXPECT_EQ(cut.reason, "ends inside its last token");
}

// Read in pieces of 64 KiB: files larger than one piece, with tokens across the piece
// boundaries, ending inside a piece or exactly at the end of one.
TEST_F(PathIdFiles, LargeFileReadInPieces) {
    for (const size_t size : {size_t{300000}, size_t{65536}, size_t{2 * 65536}}) {
        SCOPED_TRACE(size);
        std::string text;
        std::vector<PathIdEntry> expected;
        for (uint32_t k = 0; text.size() + 100 < size; ++k) {
            const uint32_t id = 16 * k + 1;
            const std::string word = "Tx-" + std::string(k % 37, 'R') + "-Rx";
            text += std::to_string(id) + " " + word + "\n";
            expected.push_back({id, word});
        }
        // The last line fills the file to its size: "1 Tx-RR...R-Rx\n".
        const std::string last = "Tx-" + std::string(size - text.size() - 9, 'R') + "-Rx";
        text += "1 " + last + "\n";
        expected.push_back({1, last});
        ASSERT_EQ(text.size(), size);
        const std::string name = save("large.p2m", std::vector<uint8_t>(text.begin(), text.end()));
        const rayfold::PathIdRead read = rayfold::readPathIdFile(name);
        EXPECT_EQ(read.outcome, rayfold::PathIdRead::Outcome::Read);
        EXPECT_EQ(read.entries, expected);
    }
}

// A huge file of one token (zeros, here a sparse 6 GiB) is judged within its first 4 KiB: it
// must neither exhaust memory nor be read to its end.
TEST_F(PathIdFiles, HugeFileIsJudgedWithoutReadingItWhole) {
    const std::string name = path("huge.p2m");
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // Extends the empty file without writing data; the gap reads as zeros. A zero byte is not
    // white space, so the file is one token with no end.
    ASSERT_EQ(::ftruncate(fd, off_t{6} << 30), 0);
    ::close(fd);
    const rayfold::PathIdRead read = rayfold::readPathIdFile(name);
    EXPECT_EQ(read.outcome, rayfold::PathIdRead::Outcome::Unusable);
    // The reason shows what stopped the reading: the token limit, not the end of the file, which
    // would give the message about the last token.
    EXPECT_EQ(read.reason, "token longer than 4096 bytes");
}

}  // namespace
