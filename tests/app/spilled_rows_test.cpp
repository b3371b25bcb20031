#include <string>

#include <gtest/gtest.h>

#include "app/output/SpilledRows.h"
#include "support/TestFiles.h"

namespace {

class SpilledRowsTest : public rayfold::test::TempDirTest {};

// Past the limit the rows go to a file without a name; read back they are every row in order,
// and the folder holds nothing afterwards.
TEST_F(SpilledRowsTest, RowsComeBackInOrderWhereverTheyWereHeld) {
    std::string expected;
    {
        rayfold::SpilledRows rows(dir_, 100);
        for (int k = 0; k < 3000; ++k) {
            const std::string row = "row " + std::to_string(k) + ",1.5,nan\n";
            rows.text() += row;
            expected += row;
            ASSERT_TRUE(rows.held()) << rows.failure();
            EXPECT_LT(rows.text().size(), 100u + row.size());
        }
        std::string got;
        ASSERT_TRUE(rows.readBack([&got](std::string_view piece) {
            got += piece;
            return true;
        }));
        EXPECT_EQ(got, expected);
        // A sink that fails ends the reading: the file is one piece, the rows in memory one more.
        int pieces = 0;
        EXPECT_FALSE(rows.readBack([&pieces](std::string_view) { return pieces++ < 1; }));
        EXPECT_EQ(pieces, 2);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(SpilledRowsTest, FolderThatCannotHoldTheRowsFails) {
    rayfold::SpilledRows rows(path("missing"), 10);
    rows.text() = "more than ten bytes\n";
    EXPECT_FALSE(rows.held());
    EXPECT_NE(rows.failure().find(path("missing")), std::string::npos);
    EXPECT_FALSE(rows.readBack([](std::string_view) { return true; }));
}

}  // namespace
