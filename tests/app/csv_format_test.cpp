#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/CsvExport.h"
#include "app/PathIdFile.h"
#include "app/PathRecords.h"

namespace {

using rayfold::appendCsvNumber;
using rayfold::parsePathIds;
using rayfold::PathIdEntry;

std::string number(double value) {
    std::string out;
    appendCsvNumber(out, value);
    return out;
}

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
    record.pathId = 35;
    record.interactions = "Tx-R-\xE9-Rx";  // bytes pass through unchanged
    record.powerDbm = -80.25;
    record.phaseDeg = 180;
    record.toaSeconds = 1.5e-7;
    record.aoaPhiDeg = -90;
    record.aoaThetaDeg = 45;
    record.aodPhiDeg = 1260;
    record.aodThetaDeg = 0;
    std::string out = "x";
    rayfold::writeCsvRow(out, record);
    EXPECT_EQ(out, "x35,Tx-R-\xE9-Rx,display,-80.25,180,1.5e-07,-90,45,1260,0\n");
    record.pathId = 40;
    record.interactions.clear();
    out.clear();
    rayfold::writeCsvRow(out, record);
    EXPECT_EQ(out.substr(0, 11), "40,,unknown");
}

TEST(PathTypeName, EveryCode) {
    const char* const names[] = {"unknown",           "specular",           "aggregate_PO",
                                 "display",           "diffuse_scattering", "time_bin",
                                 "arrival_angle_bin", "departure_angle_bin"};
    for (uint32_t code = 0; code < 8; ++code) {
        EXPECT_EQ(rayfold::pathTypeName(code), names[code]);
    }
    for (uint32_t code : {8u, 15u, 17u, 0xFFFFFFFFu}) {
        EXPECT_EQ(rayfold::pathTypeName(code), "unknown");
    }
    EXPECT_EQ(rayfold::pathTypeName(16), "any");
}

TEST(PathIds, PairsKeptByTypeAndReadingEndsAtABadIdentifier) {
    const struct {
        const char* name;
        std::string text;
        std::vector<PathIdEntry> entries;
    } cases[] = {
        {"one pair and a line end", "17 Tx-R-Rx\n", {{17, "Tx-R-Rx"}}},
        {"types 1, 3 and 4 kept in order",
         "33 a\n34 b\n35 c\n36 d\n37 e\n38 f\n39 g\n40 h\n16 i\n",
         {{33, "a"}, {35, "c"}, {36, "d"}}},
        {"any white space", "\t 17\r\nTx-Rx\v\f19 x", {{17, "Tx-Rx"}, {19, "x"}}},
        {"only types the queries leave out", "18 a 21 b 22 c 23 d", {}},
        {"empty", "", {}},
        {"white space only", " \n\n ", {}},
        {"a word where an id is due", "17 a junk 33 b", {{17, "a"}}},
        {"a signed id", "17 a +33 b", {{17, "a"}}},
        {"a number with a tail", "17 a 33x b", {{17, "a"}}},
        {"an id above 2^32 - 1", "17 a 4294967297 b", {{17, "a"}}},
        {"the largest id", "4294967283 a", {{4294967283u, "a"}}},
        {"leading zeros are decimal", "017 a", {{17, "a"}}},
        {"an id without its word", "17 a 33", {{17, "a"}, {33, ""}}},
        {"high bytes in a word", "17 \xC3\xA9\xFF", {{17, "\xC3\xA9\xFF"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parsePathIds(c.text), c.entries) << c.name;
    }
}

TEST(PathIds, OnlyARegularFileIsOpened) {
    EXPECT_FALSE(rayfold::readPathIdFile("/nonexistent/pathids.p2m").has_value());
    EXPECT_FALSE(rayfold::readPathIdFile(::testing::TempDir()).has_value());
    // A device would never end (/dev/zero) and a FIFO would block the open.
    EXPECT_FALSE(rayfold::readPathIdFile("/dev/zero").has_value());
    const std::string fifo = ::testing::TempDir() + "rayfold-pathids-fifo.p2m";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(rayfold::readPathIdFile(fifo).has_value());
    ::unlink(fifo.c_str());
}

}  // namespace
