#pragma once

#include <cmath>

namespace tarvix::channel {

// The statistics keep SI values; these give the units of the written columns.

// 10 log10(P / 1 W) + 30: -inf for 0 W, NaN for NaN or a negative power.
inline double wattsToDbm(double watts) {
    return 10.0 * std::log10(watts) + 30.0;
}

// 10 log10 of a power ratio (path gain, K-factor): -inf for 0, +inf for +inf.
inline double ratioToDb(double ratio) {
    return 10.0 * std::log10(ratio);
}

// The factor the CSV export converts angles with.
inline double radiansToDegrees(double radians) {
    return radians * 57.29577951308232;
}

// Its inverse, for angles read back from exported degrees.
inline double degreesToRadians(double degrees) {
    return degrees / 57.29577951308232;
}

}  // namespace tarvix::channel
