#include "app/export/PairRanges.h"

#include <algorithm>

namespace rayfold {

namespace {

// Rows a range should hold, about. A lane resumes each of its ranges from a gzip access point
// of its file, as much as a few MiB of data before it: larger ranges inflate less of what they
// skip (a pair of 1,000,000 points in 8 gzip files: 11.7 s at 4 MiB, 13.0 s at 2, 11.5 s at 8),
// and two per lane (one walked, one waiting to be told) stay within what a worker may take.
constexpr uint64_t kRangeBytes = uint64_t{4} << 20;
constexpr uint32_t kFirstRangePoints = 256;
constexpr uint32_t kFewestPoints = 16;
constexpr uint32_t kMostPoints = 16384;
// Ranges each lane gets at least, so that no lane is left with a long last range.
constexpr uint32_t kRangesPerLaneAtLeast = 4;
constexpr size_t kRangesPerLane = 2;
constexpr size_t kBytesPerLane = size_t{8} << 20;
// Rows of told ranges kept for the next ones: enough while lanes claim as fast as ranges are told.
constexpr size_t kSpareRows = 2;

}  // namespace

PairRanges::PairRanges(unsigned lanes, bool wantsPositions)
    : wantsPositions_(wantsPositions),
      mostHeld_(kRangesPerLane * std::max(lanes, 1u)),
      mostBytes_(kBytesPerLane * std::max(lanes, 1u)),
      laneCount_(std::max(lanes, 1u)),
      lanes_(lanes) {}

void PairRanges::start(uint32_t receiverPoints) {
    {
        const std::lock_guard lock(mutex_);
        end_ = receiverPoints;
        mostPoints_ = std::clamp(receiverPoints / (kRangesPerLaneAtLeast * laneCount_),
                                 kFewestPoints, kMostPoints);
        started_ = true;
    }
    changed_.notify_all();
}

bool PairRanges::dealt() const {
    return started_ && nextPoint_ >= end_;
}

bool PairRanges::pointsLeft() const {
    const std::lock_guard lock(mutex_);
    return !stopped_ && !dealt();
}

uint32_t PairRanges::nextRangePoints() const {
    if (pointsWalked_ == 0 || bytesWalked_ == 0) {
        return std::min(kFirstRangePoints, mostPoints_);
    }
    const uint64_t points = kRangeBytes * pointsWalked_ / bytesWalked_;
    return static_cast<uint32_t>(std::clamp<uint64_t>(points, kFewestPoints, mostPoints_));
}

HeldRange* PairRanges::claim() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] {
        return stopped_ || dealt() ||
               (started_ && held_ < mostHeld_ && (heldBytes_ < mostBytes_ || held_ == 0));
    });
    if (stopped_ || dealt()) {
        return nullptr;
    }
    const uint32_t first = nextPoint_;
    const uint32_t points = std::min(nextRangePoints(), end_ - first);
    // Dealt only once it is held: a claim that runs out of memory deals nothing.
    ranges_.push_back({std::make_unique<HeldRange>(first, first + points, wantsPositions_)});
    if (!spareRows_.empty()) {
        ranges_.back().range->rows = std::move(spareRows_.back());
        spareRows_.pop_back();
    }
    nextPoint_ = first + points;
    ++held_;
    return ranges_.back().range.get();
}

void PairRanges::walked(HeldRange& range) {
    {
        const std::lock_guard lock(mutex_);
        const auto place =
            std::find_if(ranges_.begin(), ranges_.end(),
                         [&range](const Claimed& held) { return held.range.get() == &range; });
        place->walked = true;
        heldBytes_ += range.rows.bytes();
        pointsWalked_ += range.end - range.first;
        // Room kept from an earlier range says nothing of these points.
        bytesWalked_ += range.rows.filledBytes();
    }
    changed_.notify_all();
}

bool PairRanges::frontReady() const {
    return !ranges_.empty() && ranges_.front().walked;
}

std::unique_ptr<HeldRange> PairRanges::next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] {
        return stopped_ || frontReady() || (ranges_.empty() && (dealt() || lanes_ == 0));
    });
    if (stopped_ || !frontReady()) {
        return nullptr;
    }
    std::unique_ptr<HeldRange> range = std::move(ranges_.front().range);
    ranges_.pop_front();
    return range;
}

void PairRanges::told(HeldRange& range) {
    {
        const std::lock_guard lock(mutex_);
        heldBytes_ -= std::min(heldBytes_, range.rows.bytes());
        --held_;
        // A range's rows fill megabytes: fresh memory for each would be faulted in page by page
        // and copied as it grows.
        if (spareRows_.size() < kSpareRows) {
            range.rows.clear();
            spareRows_.push_back(std::move(range.rows));
        }
    }
    changed_.notify_all();
}

void PairRanges::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
}

}  // namespace rayfold

namespace rayfold {

void PairRanges::laneEnded(const std::string& failure) {
    {
        const std::lock_guard lock(mutex_);
        --lanes_;
        if (laneFailure_.empty() && !dealt()) {
            laneFailure_ = failure;
        }
    }
    changed_.notify_all();
}

std::string PairRanges::laneFailure() const {
    const std::lock_guard lock(mutex_);
    return laneFailure_.empty() ? "the walk of the pair ended early" : laneFailure_;
}

}  // namespace rayfold
