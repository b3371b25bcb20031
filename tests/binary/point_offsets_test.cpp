/*
 * Runs one table of offset lists through PointOffsets and checks size, indexing, values() and
 * iteration against the input, plus the ascending answer, before and after clear().
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <rayfold/binary/PointOffsets.h>

namespace {

using tarvix::binary::PointOffsets;

TEST(PointOffsets, KeepsEveryOffsetWholeAndKnowsWhetherTheyAscend) {
    constexpr uint64_t k4GiB = uint64_t{1} << 32;
    struct Case {
        const char* what;
        std::vector<uint64_t> offsets;
        bool ascending;
    };
    // Cut to 32 bits, k4GiB + 5 would become 5 and fall below 300, while k4GiB, 7, ~0 would become
    // 0, 7, 0xFFFFFFFF and wrongly look ascending. The repeated 300 shows that equal neighbours
    // still count as ascending.
    const Case cases[] = {
        {"none", {}, true},
        {"as written", {48, 300, 300, 0xFFFFFFFFu}, true},
        {"out of order", {300, 48, 900}, false},
        {"one beyond 4 GiB after others", {48, 300, k4GiB + 5, k4GiB + 9}, true},
        {"beyond 4 GiB first, then lower", {k4GiB, 7, ~uint64_t{0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PointOffsets offsets;
        offsets.reserve(c.offsets.size());
        for (const uint64_t offset : c.offsets) {
            offsets.push_back(offset);
        }
        ASSERT_EQ(offsets.size(), c.offsets.size());
        for (size_t k = 0; k < c.offsets.size(); ++k) {
            EXPECT_EQ(offsets[k], c.offsets[k]) << k;
        }
        EXPECT_EQ(offsets.values(), c.offsets);
        EXPECT_EQ(std::vector<uint64_t>(offsets.begin(), offsets.end()), c.offsets);
        EXPECT_EQ(offsets.ascending(), c.ascending);
        // For the out-of-order rows this shows that clear() also resets the order answer to true.
        offsets.clear();
        EXPECT_TRUE(offsets.empty());
        EXPECT_TRUE(offsets.ascending());
    }
}

}  // namespace
