#pragma once

#include <array>
#include <cstdint>

#include <rayfold/binary/ResultRows.h>
#include <rayfold/binary/ResultType.h>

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

// The radar cross section rows of receiver point `point` from its CIR rows at receiver elements
// r (first) and r + 1 (second), decoded with one filter so that row j of each is one path.
// False when the instance, the transmitter's frequency or input power, or a position the
// geometry needs is missing.
bool radarCrossSectionRows(BinaryOutputFileWrapper& wrapper, ResultType resultType,
                           const ResultRows& first, const ResultRows& second, uint32_t point,
                           uint16_t instance, double rxPowerFactor, ResultRows& rows);

}  // namespace tarvix::binary
