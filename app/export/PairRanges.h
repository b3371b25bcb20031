#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/base/DirectoryReport.h"
#include "app/base/MessageLog.h"
#include "app/export/DirectoryMessages.h"
#include "app/output/HeldRows.h"

namespace rayfold {

// Receiver points [first, end) of a pair, walked on a lane and held until told: its rows, its
// lines and reasons, and what it adds to the directory's report.
struct HeldRange {
    HeldRange(uint32_t firstPoint, uint32_t endPoint, bool wantsPositions)
        : first(firstPoint), end(endPoint), counted(log, counts), rows(wantsPositions) {}

    uint32_t first;
    uint32_t end;
    MessageLog log;
    DirectoryReport counts;
    DirectoryMessages counted;  // into log and counts
    HeldRows rows;
    bool written = true;
    std::string failure;  // what an exception said
};

// The receiver points of one pair dealt out in ranges, in ascending order, to lanes that walk
// them at once, and handed back in that order to the one thread that tells them. Each lane's
// ranges ascend, so its reader only moves forward. Ranges are sized to hold about the same
// bytes of rows, and only a few per lane are held at a time: a lane that runs ahead of the
// telling waits.
class PairRanges {
  public:
    // Lanes may start before the pair's points are known: they wait for start().
    PairRanges(unsigned lanes, bool wantsPositions);

    // Deals the points [0, receiverPoints) from now on.
    void start(uint32_t receiverPoints);
    // Whether points are left to deal, or may be.
    bool pointsLeft() const;
    // The next range to walk, once started; null once every point is dealt or the walk stopped.
    HeldRange* claim();
    // The claimed range is walked.
    void walked(HeldRange& range);

    // The next range in point order once walked, for the telling thread; null once every range
    // is told or the walk stopped.
    std::unique_ptr<HeldRange> next();
    // A range from next() is told: its rows are gone (their room is kept for later ranges).
    void told(HeldRange& range);
    // No more ranges are dealt or handed back; lanes end after the range they walk.
    void stop();
    // A lane will claim no more: failure says why when it ended before every point was dealt
    // (empty when it ended as it should). Once every lane has ended, next() hands back no
    // range that no lane walked.
    void laneEnded(const std::string& failure);
    // Ranges claimed and not yet told, at most.
    size_t mostHeld() const { return mostHeld_; }
    // Why the walk could not deal every point: the first failure of a lane that ended early.
    std::string laneFailure() const;

  private:
    uint32_t nextRangePoints() const;
    // Every point is dealt.
    bool dealt() const;
    bool frontReady() const;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    struct Claimed {
        std::unique_ptr<HeldRange> range;
        bool walked = false;
    };
    // Claimed and not yet handed back, in point order.
    std::deque<Claimed> ranges_;
    std::vector<HeldRows> spareRows_;  // emptied, their room kept
    uint32_t end_ = 0;
    bool started_ = false;
    const bool wantsPositions_;
    const size_t mostHeld_;   // ranges claimed and not yet told
    const size_t mostBytes_;  // bytes of walked ranges not yet told
    uint32_t nextPoint_ = 0;
    size_t held_ = 0;
    size_t heldBytes_ = 0;
    uint64_t pointsWalked_ = 0;  // for the size of the next range
    uint64_t bytesWalked_ = 0;
    const unsigned laneCount_;
    uint32_t mostPoints_ = 0;  // of a range, set by start()
    unsigned lanes_;           // that may still claim
    std::string laneFailure_;
    bool stopped_ = false;
};

}  // namespace rayfold
