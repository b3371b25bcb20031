#pragma once

#include <cstddef>
#include <limits>
#include <span>

#include <rayfold/channel/ChannelPath.h>

namespace tarvix::channel {

// Whether the receiver point's interaction strings (its .p2m file) were read: without them the
// line of sight is unknown.
enum class InteractionStrings { Read, Missing };

// The statistics of one combination's paths, in SI units (Units.h converts them). Every value
// but `paths` and `lineOfSight` is taken over the paths of 0 < P_n < inf only; a value that
// needs such a path is NaN without one.
struct ChannelStatistics {
    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

    size_t paths = 0;                      // every path given
    double power = 0.0;                    // P = sum P_n, W
    double pathGain = kNaN;                // P / P_in; NaN without an input power
    double strongestPower = kNaN;          // the largest P_n (the first of equals), W
    double strongestToa = kNaN;            // its time of arrival, s
    double firstToa = kNaN;                // min tau_n, s
    double meanDelay = kNaN;               // sum P_n tau_n / P, s
    double delaySpread = kNaN;             // RMS delay spread, s
    double arrivalAzimuthSpread = kNaN;    // of aoaPhi (asa), rad
    double departureAzimuthSpread = kNaN;  // of aodPhi (asd), rad
    double arrivalZenithSpread = kNaN;     // of aoaTheta (zsa), rad
    double departureZenithSpread = kNaN;   // of aodTheta (zsd), rad
    double kFactor = kNaN;                 // P_max / (P - P_max), linear; +inf for one path
    int lineOfSight = -1;                  // 1 a "Tx-Rx" path, 0 none, -1 strings missing
};

// The statistics of the paths the caller selected. inputPower is the instance's input power
// P_in (W) from the transmitter antenna, NaN where the antenna holds none.
ChannelStatistics channelStatistics(std::span<const ChannelPath> paths, double inputPower,
                                    InteractionStrings interactions);

// The circular spread sqrt(-2 ln(|sum P_n e^{j theta_n}| / P)) of one angle (rad) over the
// paths of 0 < P_n < inf: 0 for one path, NaN for none.
double angularSpread(std::span<const ChannelPath> paths, double ChannelPath::*angle);

}  // namespace tarvix::channel
