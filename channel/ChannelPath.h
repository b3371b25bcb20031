#pragma once

#include <cstdint>
#include <string_view>

namespace tarvix::channel {

// One propagation path of one combination (receiver point, transmitter element, receiver
// element, instance), as the CIR and angle rows give it.
struct ChannelPath {
    double power = 0.0;          // P_n, W
    double phase = 0.0;          // phi_n, rad
    double timeOfArrival = 0.0;  // tau_n, s
    double aoaPhi = 0.0;         // arrival azimuth, rad
    double aoaTheta = 0.0;       // arrival zenith, rad
    double aodPhi = 0.0;         // departure azimuth, rad
    double aodTheta = 0.0;       // departure zenith, rad
    int32_t pathType = 0;        // the low 4 bits of the path identifier
    bool lineOfSight = false;    // its interaction string is exactly "Tx-Rx"
};

// Whether an interaction string is the direct path's.
constexpr bool isLineOfSight(std::string_view interactions) {
    return interactions == "Tx-Rx";
}

}  // namespace tarvix::channel
