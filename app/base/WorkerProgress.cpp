/*
 * Counts a pair's points in atomics for another thread to read, and passes points and files on to
 * the run.
 */
#include "app/base/WorkerProgress.h"

namespace rayfold {

void WorkerProgress::pairStarted(size_t, size_t, uint64_t points) {
    points_.store(points, std::memory_order_relaxed);
    // Stored last, with release: a reader that sees true from begun() also sees the points stored
    // above.
    begun_.store(true, std::memory_order_release);
}

void WorkerProgress::pointDone() {
    pointsDone_.fetch_add(1, std::memory_order_relaxed);
    run_.pointDone();
}

void WorkerProgress::fileWritten() {
    run_.fileWritten();
}

}  // namespace rayfold
