#pragma once

#include <array>

namespace tarvix::binary {

class BinaryOutputFileWrapper;

// A position in the result set's local frame (metres).
using LocalPosition = std::array<double, 3>;

// The transmitting antenna's phase reference point in the wrapper's local frame. False when the
// antenna has no point or the point cannot be brought into the frame (no local projection).
// A UTM point makes the wrapper keep the transform of its zone. Throws what the projections
// throw: GCTP::InvalidParameter (a UTM zone outside 1..60 and -60..-1, a point at the antipode of
// the origin) and GCTP::ConvergenceError (a non-finite northing).
bool phaseReferenceCartesian(BinaryOutputFileWrapper& wrapper, LocalPosition& position);

}  // namespace tarvix::binary
