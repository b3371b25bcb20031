// Which of an index's path file entries are a pair's: by sets, by single-side point, in index
// order, and the kinds the reader's build checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/PathEntryIndex.h>

namespace {

using tarvix::binary::PathEntryIndex;
using tarvix::binary::PathFileEntry;
using tarvix::binary::PathKind;

PathFileEntry entry(int32_t tx, int32_t rx, int32_t point, int32_t kind) {
    PathFileEntry e;
    e.txSetId = tx;
    e.rxSetId = rx;
    e.singlePointIndex = point;
    e.kind = kind;
    e.typeChar = 's';
    return e;
}

// Two transmitter points of sets 1 to 2 in turn, a pair 2 to 1 between them, an entry of a
// kind that is no path results (0), and a later entry of set 1 to 2 of another kind.
const std::vector<PathFileEntry> kEntries = {
    entry(1, 2, 0, 1), entry(1, 2, 1, 1), entry(2, 1, 0, 9),
    entry(1, 2, 0, 0), entry(1, 2, 1, 1), entry(1, 2, 0, 8),
};

TEST(PathEntryIndexTest, PositionsOfAPairInIndexOrder) {
    const PathEntryIndex index(kEntries);
    EXPECT_EQ(index.of(1, 2), (std::vector<size_t>{0, 1, 3, 4, 5}));
    EXPECT_EQ(index.of(1, 2, 0), (std::vector<size_t>{0, 3, 5}));
    EXPECT_EQ(index.of(1, 2, 1), (std::vector<size_t>{1, 4}));
    EXPECT_EQ(index.of(2, 1), (std::vector<size_t>{2}));
    EXPECT_TRUE(index.of(1, 2, 7).empty());
    EXPECT_TRUE(index.of(2, 2).empty());
    EXPECT_TRUE(index.of(2, 2, 0).empty());
}

TEST(PathEntryIndexTest, KindsAreTheFirstKnownAndTheFirstOtherAfterIt) {
    const PathEntryIndex index(kEntries);
    const struct {
        int32_t tx, rx;
        PathKind first, other;
    } cases[] = {
        {1, 2, PathKind::PointToSet, PathKind::Monostatic},
        {2, 1, PathKind::ManyToPoint, PathKind::Unknown},
        {3, 3, PathKind::Unknown, PathKind::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tx << " to " << c.rx);
        const PathEntryIndex::Kinds kinds = index.kinds(c.tx, c.rx);
        EXPECT_EQ(kinds.first, c.first);
        EXPECT_EQ(kinds.other, c.other);
    }
    // An entry of no path kind before the first known one is passed over.
    const PathEntryIndex late({entry(5, 6, 0, 0), entry(5, 6, 0, 3), entry(5, 6, 0, 3)});
    EXPECT_EQ(late.kinds(5, 6).first, PathKind::TimeSeries);
    EXPECT_EQ(late.kinds(5, 6).other, PathKind::Unknown);
}

}  // namespace
