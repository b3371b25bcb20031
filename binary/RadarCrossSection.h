#pragma once

#include <array>

namespace tarvix::binary {

class BinaryOutputFileWrapper;

// A position in the result set's local frame (metres).
using LocalPosition = std::array<double, 3>;

// The transmitting antenna's phase reference point in the wrapper's local frame. False when the
// antenna has no point or the point cannot be brought into the frame (no local projection).
// A UTM point makes the wrapper keep the transform of its zone. Projection exceptions pass
// through.
bool phaseReferenceCartesian(BinaryOutputFileWrapper& wrapper, LocalPosition& position);

}  // namespace tarvix::binary
