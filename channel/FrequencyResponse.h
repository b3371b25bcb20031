#pragma once

#include <complex>
#include <span>
#include <vector>

#include <rayfold/channel/ChannelPath.h>
#include <rayfold/channel/FrequencyGrid.h>
#include <rayfold/channel/PathTypes.h>

namespace tarvix::channel {

// The frequency response of one combination at every f_k of the grid,
//     H(f) = sum_n sqrt(P_n / P_in) e^{-j phi_n} e^{-j 2 pi f tau_n},
// over the paths whose type `types` holds (by default those the channel matrix query sums), so
// that H(0) is the channel matrix to rounding. inputPower is P_in (W), NaN where the antenna
// holds none (then 1, as the channel matrix query scales). Paths of zero power add nothing.
// Writes out (of grid.size() values; std::invalid_argument otherwise); allocates nothing.
void frequencyResponse(std::span<const ChannelPath> paths, double inputPower,
                       const FrequencyGrid& grid, std::span<std::complex<double>> out,
                       PathTypes types = PathTypes::channelMatrix());

std::vector<std::complex<double>> frequencyResponse(std::span<const ChannelPath> paths,
                                                    double inputPower, const FrequencyGrid& grid,
                                                    PathTypes types = PathTypes::channelMatrix());

}  // namespace tarvix::channel
