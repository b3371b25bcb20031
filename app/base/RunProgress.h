#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace rayfold {

// Told how far a run has got, so that a display can show it. Every call is cheap and optional
// to act on; ordinals count from 0. pointDone and fileWritten come from whichever thread did the
// work, as soon as it is done; the other calls from the one thread that runs the export.
class RunProgress {
  public:
    virtual ~RunProgress() = default;

    virtual void directoryStarted(size_t /*ordinal*/, size_t /*count*/) {}
    // The pair shown: one path results entry of the directory's index, with the receiver points
    // of its pair (of its ranges in the run's part, when the work is split). With several pairs
    // walked at once, the first of them in the index that is not yet done.
    virtual void pairStarted(size_t /*ordinal*/, size_t /*count*/, uint64_t /*points*/) {}
    // How many of the shown pair's points are done.
    virtual void pairPointsDone(uint64_t /*done*/) {}
    virtual void directoryDone() {}
    // Told every kProgressTick or so while the run's thread waits for workers, so that a display
    // can redraw what they count.
    virtual void tick() {}

    // Any thread: a receiver point of any pair done, a file written.
    virtual void pointDone() {}
    virtual void fileWritten() {}
};

// How often a thread that waits for workers ticks; well under a display's redraw interval.
inline constexpr std::chrono::milliseconds kProgressTick{100};

}  // namespace rayfold
