#pragma once

#include <cstddef>
#include <cstdint>

namespace rayfold {

// Told how far a run has got, so that a display can show it. Every call is cheap and optional
// to act on; ordinals count from 0.
class RunProgress {
  public:
    virtual ~RunProgress() = default;

    virtual void directoryStarted(size_t /*ordinal*/, size_t /*count*/) {}
    // One path results entry of the directory's index, with the receiver points of its pair.
    virtual void pairStarted(size_t /*ordinal*/, size_t /*count*/, uint64_t /*points*/) {}
    virtual void pointDone() {}
    virtual void fileWritten() {}
    virtual void directoryDone() {}
};

}  // namespace rayfold
