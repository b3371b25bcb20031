#include <rayfold/channel/ChannelStatistics.h>

#include <algorithm>
#include <cmath>

namespace tarvix::channel {

namespace {

// Zero, infinite and NaN powers carry no statistic (NaN fails both comparisons).
bool counts(const ChannelPath& path) {
    return path.power > 0.0 && path.power < std::numeric_limits<double>::infinity();
}

struct PowerSums {
    size_t usable = 0;
    double total = 0.0;
    size_t strongest = 0;  // index into the paths
    double firstToa = std::numeric_limits<double>::infinity();
};

PowerSums powerSums(std::span<const ChannelPath> paths) {
    PowerSums sums;
    for (size_t n = 0; n < paths.size(); ++n) {
        const ChannelPath& path = paths[n];
        if (!counts(path)) {
            continue;
        }
        // Strictly larger: the first of equal paths stays the strongest.
        if (sums.usable == 0 || path.power > paths[sums.strongest].power) {
            sums.strongest = n;
        }
        ++sums.usable;
        sums.total += path.power;
        sums.firstToa = std::min(sums.firstToa, path.timeOfArrival);
    }
    return sums;
}

// The others summed on their own: P - P_max would lose them beside a much stronger path.
double powerBesides(std::span<const ChannelPath> paths, size_t strongest) {
    double rest = 0.0;
    for (size_t n = 0; n < paths.size(); ++n) {
        if (n != strongest && counts(paths[n])) {
            rest += paths[n].power;
        }
    }
    return rest;
}

// Mean delay and RMS spread, taken relative to the first arrival and in two passes, so that one
// path (or paths all at one time) gives the spread exactly 0 and the mean its own time.
void addDelays(std::span<const ChannelPath> paths, const PowerSums& sums,
               ChannelStatistics& statistics) {
    double weighted = 0.0;
    for (const ChannelPath& path : paths) {
        if (counts(path)) {
            weighted += path.power * (path.timeOfArrival - sums.firstToa);
        }
    }
    const double meanExcess = weighted / sums.total;
    double variance = 0.0;
    for (const ChannelPath& path : paths) {
        if (counts(path)) {
            const double deviation = path.timeOfArrival - sums.firstToa - meanExcess;
            variance += path.power * deviation * deviation;
        }
    }
    statistics.meanDelay = sums.firstToa + meanExcess;
    statistics.delaySpread = std::sqrt(std::max(0.0, variance / sums.total));
}

int lineOfSightOf(std::span<const ChannelPath> paths, InteractionStrings interactions) {
    if (interactions == InteractionStrings::Missing) {
        return -1;
    }
    const bool direct =
        std::any_of(paths.begin(), paths.end(), [](const ChannelPath& p) { return p.lineOfSight; });
    return direct ? 1 : 0;
}

}  // namespace

double angularSpread(std::span<const ChannelPath> paths, double ChannelPath::*angle) {
    double total = 0.0;
    double re = 0.0;
    double im = 0.0;
    size_t usable = 0;
    for (const ChannelPath& path : paths) {
        if (counts(path)) {
            ++usable;
            total += path.power;
            re += path.power * std::cos(path.*angle);
            im += path.power * std::sin(path.*angle);
        }
    }
    if (usable <= 1) {
        return usable == 0 ? ChannelStatistics::kNaN : 0.0;
    }
    // 1 - |S| / P cancels for small spreads; measured from the mean direction it is
    // (sum P_n (1 - cos d_n) - (|S| - sum P_n cos d_n)) / P, the first sum as 2 sin^2(d_n / 2)
    // and the second term of second order, both without cancellation.
    const double mean = std::atan2(im, re);
    double lack = 0.0;  // sum P_n (1 - cos d_n)
    double side = 0.0;  // sum P_n sin d_n, 0 but for rounding
    for (const ChannelPath& path : paths) {
        if (counts(path)) {
            const double d = path.*angle - mean;
            const double half = std::sin(0.5 * d);
            lack += 2.0 * path.power * half * half;
            side += path.power * std::sin(d);
        }
    }
    const double along = total - lack;
    const double magnitude = std::hypot(along, side);
    const double shortfall =
        along > 0.0 ? lack - side * side / (magnitude + along) : total - magnitude;
    // Rounding may take |S| / P past 1 (or below 0): sigma is then 0 (or infinite), never NaN.
    const double fraction = std::clamp(shortfall / total, 0.0, 1.0);
    return std::sqrt(-2.0 * std::log1p(-fraction));
}

ChannelStatistics channelStatistics(std::span<const ChannelPath> paths, double inputPower,
                                    InteractionStrings interactions) {
    ChannelStatistics statistics;
    statistics.paths = paths.size();
    statistics.lineOfSight = lineOfSightOf(paths, interactions);
    const PowerSums sums = powerSums(paths);
    statistics.power = sums.total;
    statistics.pathGain = sums.total / inputPower;
    if (sums.usable == 0) {
        return statistics;
    }
    const ChannelPath& strongest = paths[sums.strongest];
    statistics.strongestPower = strongest.power;
    statistics.strongestToa = strongest.timeOfArrival;
    statistics.firstToa = sums.firstToa;
    addDelays(paths, sums, statistics);
    statistics.arrivalAzimuthSpread = angularSpread(paths, &ChannelPath::aoaPhi);
    statistics.departureAzimuthSpread = angularSpread(paths, &ChannelPath::aodPhi);
    statistics.arrivalZenithSpread = angularSpread(paths, &ChannelPath::aoaTheta);
    statistics.departureZenithSpread = angularSpread(paths, &ChannelPath::aodTheta);
    // One path leaves nothing beside it: +inf.
    statistics.kFactor = strongest.power / powerBesides(paths, sums.strongest);
    return statistics;
}

}  // namespace tarvix::channel
