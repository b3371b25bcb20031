#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "app/base/RunProgress.h"

namespace rayfold {

// What the walks of one pair tell on their workers: each point and file passes on to the run's
// progress at once, from the worker's thread, and the pair's own count is kept here for the
// thread that tells the run, which reads it while the walks go on. Several walks of the pair
// may share one.
class WorkerProgress : public RunProgress {
  public:
    explicit WorkerProgress(RunProgress& run) : run_(run) {}

    void pairStarted(size_t ordinal, size_t count, uint64_t points) override;
    void pointDone() override;
    void fileWritten() override;

    // Whether a walk has begun, and the receiver points it said the pair has.
    bool begun() const { return begun_.load(std::memory_order_acquire); }
    uint64_t points() const { return points_.load(std::memory_order_relaxed); }
    uint64_t pointsDone() const { return pointsDone_.load(std::memory_order_relaxed); }

  private:
    RunProgress& run_;
    std::atomic<bool> begun_{false};
    std::atomic<uint64_t> points_{0};
    std::atomic<uint64_t> pointsDone_{0};
};

}  // namespace rayfold
