// The dealing of a pair's receiver points to lanes that walk them at once, and their return in
// point order to the thread that tells them.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/export/PairRanges.h"

namespace {

using rayfold::HeldRange;
using rayfold::PairRanges;

constexpr unsigned kLanes = 3;

// Lanes that claim and "walk" ranges (a few rows each) until none is left, counting the ranges
// claimed and not yet told at their peak.
struct Lanes {
    Lanes(PairRanges& ranges, std::atomic<int>& held, std::atomic<int>& peak) : ranges_(ranges) {
        for (unsigned k = 0; k < kLanes; ++k) {
            threads.emplace_back([&ranges, &held, &peak] {
                while (HeldRange* range = ranges.claim()) {
                    const int now = ++held;
                    for (int seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) {
                    }
                    rayfold::PathRecord record;
                    record.interactions = "Tx-R-Rx";
                    for (uint32_t p = range->first; p < range->end; ++p) {
                        range->rows.receiverPosition(p, {});
                        range->rows.writeCombination({p, 0, 0, 0}, {&record, 1});
                    }
                    ranges.walked(*range);
                }
                ranges.laneEnded({});
            });
        }
    }
    ~Lanes() {
        // Lanes waiting for room when a check failed.
        ranges_.stop();
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    PairRanges& ranges_;
    std::vector<std::thread> threads;
};

// Every point comes back once, in order, however the lanes race; a telling that lags keeps the
// lanes within their bound of held ranges instead of letting them run ahead.
TEST(PairRanges, EveryPointToldOnceInOrderWithinTheBound) {
    constexpr uint32_t kPoints = 1000000;
    PairRanges ranges(kLanes, true);
    std::atomic<int> held{0};
    std::atomic<int> peak{0};
    uint32_t next = 0;
    size_t count = 0;
    {
        const Lanes lanes(ranges, held, peak);
        // Lanes started before the points are known wait for them.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ranges.start(kPoints);
        while (const std::unique_ptr<HeldRange> range = ranges.next()) {
            ASSERT_EQ(range->first, next);
            ASSERT_GT(range->end, range->first);
            next = range->end;
            ++count;
            if (count < 5) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            --held;
            ranges.told(*range);
        }
    }
    EXPECT_EQ(next, kPoints);
    EXPECT_GT(count, 2u * kLanes);  // sized by the rows they hold, not one per lane
    EXPECT_LE(peak, static_cast<int>(ranges.mostHeld()));
    EXPECT_LT(ranges.mostHeld(), count / 4);  // so the bound held the lanes back
}

// A telling that stops early releases the lanes waiting to claim; lanes that end before every
// point is dealt end the telling with their reason rather than leaving it waiting.
TEST(PairRanges, StopAndLanesEndingEarlyWaitForNothing) {
    {
        PairRanges ranges(1, true);
        std::atomic<int> held{0};
        std::atomic<int> peak{0};
        const Lanes lanes(ranges, held, peak);
        ranges.start(1000000);
        ASSERT_NE(ranges.next(), nullptr);
        ranges.stop();
        EXPECT_EQ(ranges.next(), nullptr);
    }
    PairRanges ranges(2, true);
    ranges.start(1000);
    HeldRange* range = ranges.claim();
    ASSERT_NE(range, nullptr);
    ranges.walked(*range);
    ranges.laneEnded("out of memory");
    ranges.laneEnded({});
    EXPECT_NE(ranges.next(), nullptr);
    EXPECT_EQ(ranges.next(), nullptr);
    EXPECT_EQ(ranges.laneFailure(), "out of memory");
}

}  // namespace
