#pragma once

#include <complex>
#include <span>

#include <rayfold/channel/FrequencyGrid.h>
#include <rayfold/channel/PathTable.h>
#include <rayfold/channel/PathTypes.h>

namespace tarvix::channel {

// The frequency response (FrequencyResponse.h) of every combination of the table, written into
// out laid out points x tx elements x rx elements x frequencies: H of combination c at f_k is
// out[c * grid.size() + k]. Runs on up to `threads` threads, the calling one among them (0 counts
// as 1); each point is written by one thread alone. Throws std::invalid_argument, before any
// work, when the table is inconsistent (PathTable::check) or out is not of that size.
void frequencyResponses(const PathTable& table, double inputPower, const FrequencyGrid& grid,
                        std::span<std::complex<double>> out, unsigned threads,
                        PathTypes types = PathTypes::channelMatrix());

}  // namespace tarvix::channel
