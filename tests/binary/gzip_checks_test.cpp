#include <gtest/gtest.h>

#include <rayfold/binary/GzipChecks.h>

using tarvix::binary::GzipChecks;
using tarvix::binary::GzipReader;

namespace {

// Checks without windows are kept for good; checks with windows only while a WindowsKept names
// their file, so that holding a directory's checks costs no more than the pairs being read.
TEST(GzipChecksTest, KeepsWindowedChecksOnlyWhileTheirFileIsKept) {
    GzipChecks checks;
    const GzipChecks::Key plain{"/d/a.bin", 100, 7, false};
    const GzipChecks::Key windowed{"/d/a.bin", 100, 7, true};
    checks.store(plain, GzipReader::Index{5, {}});
    checks.store(windowed, GzipReader::Index{5, {}});
    ASSERT_NE(checks.find(plain), nullptr);
    EXPECT_EQ(checks.find(plain)->size, 5u);
    EXPECT_EQ(checks.find(windowed), nullptr);
    {
        const GzipChecks::WindowsKept outer(checks, {"/d/a.bin"});
        {
            const GzipChecks::WindowsKept inner(checks, {"/d/a.bin", "/d/b.bin"});
            checks.store(windowed, GzipReader::Index{5, {}});
        }
        EXPECT_NE(checks.find(windowed), nullptr);
        // Another size or time is another file.
        EXPECT_EQ(checks.find({"/d/a.bin", 101, 7, true}), nullptr);
        EXPECT_EQ(checks.find({"/d/a.bin", 100, 8, true}), nullptr);
    }
    EXPECT_EQ(checks.find(windowed), nullptr);
    EXPECT_NE(checks.find(plain), nullptr);
}

}  // namespace
