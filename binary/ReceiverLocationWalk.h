#pragma once

#include <cstdint>
#include <optional>

#include <rayfold/binary/StationaryLocationCursor.h>

namespace tarvix::binary {

class BinaryOutputFileWrapper;
struct StationaryLocationSet;

// The wrapper's locationOfPoint for a caller that asks for the points in ascending order: the
// same locations, read forward from the set's file with one location held, instead of every
// location of the set. Points asked out of order are still answered, by reading the set again
// from its start.
class ReceiverLocationWalk {
  public:
    explicit ReceiverLocationWalk(const BinaryOutputFileWrapper& wrapper) : wrapper_(wrapper) {}

    // Valid until the next call.
    const StationaryLocation* locationOfPoint(uint32_t point);

  private:
    const BinaryOutputFileWrapper& wrapper_;
    const StationaryLocationSet* set_ = nullptr;  // the set the cursor reads
    std::optional<StationaryLocationCursor> cursor_;
    size_t lastPosition_ = 0;
};

}  // namespace tarvix::binary
