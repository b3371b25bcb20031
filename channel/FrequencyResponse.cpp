#include <rayfold/channel/FrequencyResponse.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tarvix::channel {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// A fresh exp this often: the rotation's rounding grows with every multiply.
constexpr size_t kAnchorEvery = 64;
// Paths rotated side by side: their multiply chains are independent, so they overlap rather
// than each waiting on its own previous step.
constexpr size_t kLanes = 4;

// e^{-j (phase + 2 pi f tau)}. The whole cycles of f tau are dropped before the 2 pi, so that a
// long delay at a large offset keeps all the precision its product has.
std::complex<double> rotation(double phase, double frequency, double toa) {
    double cycles = frequency * toa;
    cycles -= std::round(cycles);
    const double angle = -(phase + kTwoPi * cycles);
    // One call for both (glibc): it is most of the cost beside the rotation itself.
    double sin = 0.0;
    double cos = 0.0;
    ::sincos(angle, &sin, &cos);
    return {cos, sin};
}

struct PathGroup {
    size_t size = 0;
    double magnitude[kLanes] = {};  // sqrt(P_n / P_in)
    double phase[kLanes] = {};
    double toa[kLanes] = {};
};

// out (interleaved re, im) += the group's terms over a uniform grid: per step one complex
// multiply per path, e^{-j 2 pi df tau_n}, and a fresh anchor every kAnchorEvery steps.
void addUniform(const PathGroup& group, const FrequencyGrid& grid, double* out) {
    double stepRe[kLanes];
    double stepIm[kLanes];
    for (size_t l = 0; l < kLanes; ++l) {
        const std::complex<double> step =
            l < group.size ? rotation(0.0, grid.step(), group.toa[l]) : 1.0;
        stepRe[l] = step.real();
        stepIm[l] = step.imag();
    }
    double re[kLanes];
    double im[kLanes];
    for (size_t begin = 0; begin < grid.size(); begin += kAnchorEvery) {
        const double anchor = grid.at(begin);
        for (size_t l = 0; l < kLanes; ++l) {
            const std::complex<double> term =
                l < group.size ? group.magnitude[l] * rotation(group.phase[l], anchor, group.toa[l])
                               : 0.0;
            re[l] = term.real();
            im[l] = term.imag();
        }
        const size_t end = std::min(grid.size(), begin + kAnchorEvery);
        for (size_t k = begin; k < end; ++k) {
            // Summed as a tree: two short add chains rather than one of four.
            static_assert(kLanes == 4);
            out[2 * k] += (re[0] + re[1]) + (re[2] + re[3]);
            out[2 * k + 1] += (im[0] + im[1]) + (im[2] + im[3]);
            // Written out in reals: std::complex's product checks for NaN at every step.
            for (size_t l = 0; l < kLanes; ++l) {
                const double nextRe = re[l] * stepRe[l] - im[l] * stepIm[l];
                im[l] = re[l] * stepIm[l] + im[l] * stepRe[l];
                re[l] = nextRe;
            }
        }
    }
}

// Any frequency list: the direct sum, one exp per path and frequency.
void addDirect(const PathGroup& group, const FrequencyGrid& grid, double* out) {
    for (size_t k = 0; k < grid.size(); ++k) {
        const double frequency = grid.at(k);
        for (size_t l = 0; l < group.size; ++l) {
            const std::complex<double> term =
                group.magnitude[l] * rotation(group.phase[l], frequency, group.toa[l]);
            out[2 * k] += term.real();
            out[2 * k + 1] += term.imag();
        }
    }
}

void addGroup(PathGroup& group, const FrequencyGrid& grid, double* out) {
    if (grid.isUniform()) {
        addUniform(group, grid, out);
    } else {
        addDirect(group, grid, out);
    }
    group.size = 0;
}

}  // namespace

void frequencyResponse(std::span<const ChannelPath> paths, double inputPower,
                       const FrequencyGrid& grid, std::span<std::complex<double>> out,
                       PathTypes types) {
    if (out.size() != grid.size()) {
        throw std::invalid_argument("frequency response: the output does not match the grid");
    }
    std::fill(out.begin(), out.end(), std::complex<double>{});
    const double scale = std::isnan(inputPower) ? 1.0 : inputPower;
    // std::complex<double> is laid out as two doubles, real part first.
    double* values = reinterpret_cast<double*>(out.data());
    PathGroup group;
    for (const ChannelPath& path : paths) {
        // A path of no power adds nothing, whatever its time (which may not even be finite).
        if (!types.contains(path.pathType) || path.power == 0.0) {
            continue;
        }
        group.magnitude[group.size] = std::sqrt(path.power / scale);
        group.phase[group.size] = path.phase;
        group.toa[group.size] = path.timeOfArrival;
        if (++group.size == kLanes) {
            addGroup(group, grid, values);
        }
    }
    if (group.size > 0) {
        addGroup(group, grid, values);
    }
}

std::vector<std::complex<double>> frequencyResponse(std::span<const ChannelPath> paths,
                                                    double inputPower, const FrequencyGrid& grid,
                                                    PathTypes types) {
    std::vector<std::complex<double>> out(grid.size());
    frequencyResponse(paths, inputPower, grid, out, types);
    return out;
}

}  // namespace tarvix::channel
