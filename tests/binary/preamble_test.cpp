/*
 * Feeds hand-built and writer-built byte sequences to readFileHeader and checks the kind name, the
 * version and the stream position it leaves behind. The read helper of the fixture saves the bytes
 * to a temporary file, opens it as a stream and returns the result as an Outcome, which the tests
 * compare. The inputs cover the tagged layouts, the older four-byte layout that untagged files
 * fall back to, and files that end too early. Two further tests check the tables that turn numeric
 * codes into names.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestFiles.h"
#include "writer/ByteWriter.h"
#include "writer/Preamble.h"
#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/BinaryStream.h>

namespace {

using tarvix::binary::BinaryFileHeader;
using tarvix::binary::BinaryStream;
using tarvix::binary::fieldFileTypeName;
using tarvix::binary::kindName;
using tarvix::writer::ByteWriter;

struct Outcome {
    bool current;
    BinaryFileHeader header;
    int64_t position;  // where the file's own fields start
};

class Preamble : public rayfold::test::TempDirTest {
  protected:
    // The header starts as {"before", 99}, so a version of 99 afterwards proves that the reader
    // did not touch that field.
    Outcome read(const std::vector<uint8_t>& bytes, bool gzip = false) {
        BinaryStream stream;
        stream.open(save("file", bytes, gzip), BinaryStream::Read, false);
        EXPECT_TRUE(stream.isOpen());
        Outcome outcome{};
        outcome.header = {"before", 99};
        outcome.current = tarvix::binary::readFileHeader(outcome.header, stream);
        outcome.position = stream.position();
        return outcome;
    }
};

std::vector<uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// The offset is 9 bytes of tag + 1 for "L" + 2 for the length + 5 for "Index" + 2 for the version
// = 19.
TEST_F(Preamble, CurrentLayoutIndexHasItsFieldsFromOffset19) {
    // Hand-built: tag, "L", length 5, "Index", version 2, then one byte of the file's own.
    const std::vector<uint8_t> bytes = {'!', 't', 'a', 'r', 'v', 'i', 'x', 'i', 'o', 'L',
                                        5,   0,   'I', 'n', 'd', 'e', 'x', 2,   0,   0xAB};
    // The position must be 19 for the gzip file too, so it counts uncompressed bytes.
    for (const bool gzip : {false, true}) {
        const Outcome o = read(bytes, gzip);
        EXPECT_TRUE(o.current);
        EXPECT_EQ(o.header.kindName, "Index");
        EXPECT_EQ(o.header.version, 2);
        EXPECT_EQ(o.position, 19);
    }
    ByteWriter out;
    tarvix::writer::writeCurrentPreamble(out, "Index", 2);
    // The last byte, 0xAB, belongs to the file body, so it is left out when comparing with what
    // the writer produces.
    EXPECT_EQ(out.bytes(), std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
}

TEST_F(Preamble, LegacyLayoutAndTheFallbacks) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string kind;
        int32_t version;
    };
    // Codes and versions are two bytes, low byte first: 'a' = 0x61 and 'r' = 0x72 give 0x7261.
    const Case cases[] = {
        {"legacy index", {5, 0, 1, 0, 0xAB}, "Index", 1},
        {"legacy code 0", {0, 0, 3, 0}, "UNKNOWN FORMAT", 3},
        {"legacy code 10", {10, 0, 0xFF, 0xFF}, "UNKNOWN FORMAT", 65535},
        {"legacy antenna", {6, 0, 2, 0}, "Antenna", 2},
        // Tag without "L": the first two bytes "!t" become the code, "ar" the version.
        {"tag without L", bytesOf("!tarvixioX\x05"), "UNKNOWN FORMAT", 0x7261},
        {"zero name length", bytesOf(std::string("!tarvixioL\0\0", 12)), "UNKNOWN FORMAT", 0x7261},
        {"code tag without L", bytesOf("!tarvixfdtdQ\x09\x00"), "UNKNOWN FORMAT", 0x7261},
        {"near miss of the tag", bytesOf("!tarvixfdtX"), "UNKNOWN FORMAT", 0x7261},
        {"three bytes", {5, 0, 1}, "Index", 99},  // the version is not there: left alone
        {"empty file", {}, "UNKNOWN FORMAT", 99},
    };
    for (const auto& c : cases) {
        const Outcome o = read(c.bytes);
        EXPECT_FALSE(o.current) << c.what;
        EXPECT_EQ(o.header.kindName, c.kind) << c.what;
        EXPECT_EQ(o.header.version, c.version) << c.what;
        // Shorter files cannot reach offset 4, so their position is not checked.
        if (c.bytes.size() >= 4) {
            EXPECT_EQ(o.position, 4) << c.what;
        }
    }
}

TEST_F(Preamble, CodeTagNamesTheFieldFileType) {
    ByteWriter nine;
    tarvix::writer::writeCodeTagPreamble(nine, 9, 3);
    // The explicit length 16 is needed because the text holds zero bytes, which would otherwise
    // end the string early.
    ASSERT_EQ(nine.bytes(), bytesOf(std::string("!tarvixfdtdL\x09\x00\x03\x00", 16)));
    const Outcome o = read(nine.bytes());
    EXPECT_TRUE(o.current);
    EXPECT_EQ(o.header.kindName, fieldFileTypeName(9));
    EXPECT_EQ(o.header.version, 3);
    EXPECT_EQ(o.position, 16);

    ByteWriter beyond;
    // The known field file types are 0 to 25, so 26 is the first code past the table.
    tarvix::writer::writeCodeTagPreamble(beyond, 26, 1);
    EXPECT_EQ(read(beyond.bytes()).header.kindName, "UnknownFileType");
}

// A length of 300 needs both length bytes, and the name contains zero bytes, so it must be read by
// its length and not up to a terminator.
TEST_F(Preamble, LongNameWithEveryByteValue) {
    std::string name;
    for (int i = 0; i < 300; ++i) {
        name.push_back(static_cast<char>(i % 256));
    }
    ByteWriter out;
    tarvix::writer::writeCurrentPreamble(out, name, 65535);
    out.u8(0xCD);
    const Outcome o = read(out.bytes(), true);
    EXPECT_TRUE(o.current);
    EXPECT_EQ(o.header.kindName, name);
    EXPECT_EQ(o.header.version, 65535);
    EXPECT_EQ(o.position, 12 + 300 + 2);
}

// The length field promises 8 characters but 3 remain. The name keeps those 3, the version stays
// at its starting value, and the layout still counts as current.
TEST_F(Preamble, NameCutShortByTheEndOfTheFile) {
    const Outcome o = read(bytesOf(std::string("!tarvixioL\x08\x00Ind", 15)));
    EXPECT_TRUE(o.current);
    EXPECT_EQ(o.header.kindName, "Ind");
    EXPECT_EQ(o.header.version, 99);
}

TEST(FileKinds, NamesOfBothTables) {
    const char* names[] = {"UNKNOWN FORMAT",
                           "PointToSetPathResults",
                           "StationaryLocations",
                           "TimeSeriesPathResults",
                           "TimeSeriesLocations",
                           "Index",
                           "Antenna",
                           "Instances",
                           "MonostaticPathResults",
                           "ManyToPointPathResults",
                           "UNKNOWN FORMAT"};
    for (int code = 0; code <= 10; ++code) {
        EXPECT_EQ(kindName(code), names[code]) << code;
    }
    EXPECT_EQ(kindName(-1), "UNKNOWN FORMAT");
    // 65541 would become 5, "Index", if the code were cut to 16 bits before the lookup.
    EXPECT_EQ(kindName(65536 + 5), "UNKNOWN FORMAT");

    std::set<std::string> distinct;
    for (uint32_t code = 0; code < 26; ++code) {
        const std::string name = fieldFileTypeName(code);
        EXPECT_FALSE(name.empty());
        EXPECT_NE(name, "UnknownFileType");
        distinct.insert(name);
    }
    // A set drops duplicates, so a size of 26 proves that no two codes share a name.
    EXPECT_EQ(distinct.size(), 26u);
    EXPECT_EQ(fieldFileTypeName(26), "UnknownFileType");
    EXPECT_EQ(fieldFileTypeName(65535), "UnknownFileType");
}

// Names are fitted to a fixed width: the 22 characters of "ManyToPointPathResults" lose the final
// "s", and "Index" is padded with 16 spaces.
TEST(FileKinds, LegacyPathKindNameIs21Characters) {
    EXPECT_EQ(tarvix::binary::legacyPathKindName(1), "PointToSetPathResults");
    EXPECT_EQ(tarvix::binary::legacyPathKindName(8), "MonostaticPathResults");
    EXPECT_EQ(tarvix::binary::legacyPathKindName(9), "ManyToPointPathResult");
    EXPECT_EQ(tarvix::binary::legacyPathKindName(5), "Index                ");
}

}  // namespace
