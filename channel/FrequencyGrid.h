#pragma once

#include <cstddef>
#include <vector>

namespace tarvix::channel {

// Baseband frequency offsets f_k (Hz, relative to the carrier) at which a frequency response is
// taken: a uniform grid f_k = f_0 + k df, whose response needs no exp per value, or any list.
class FrequencyGrid {
  public:
    // count frequencies first, first + step, ...
    static FrequencyGrid uniform(double first, double step, size_t count);
    // The OFDM grid of count subcarriers spaced `spacing`: (k - floor(count / 2)) spacing.
    static FrequencyGrid subcarriers(size_t count, double spacing);
    // Any frequencies, in any order.
    static FrequencyGrid list(std::vector<double> frequencies);

    size_t size() const { return uniform_ ? count_ : list_.size(); }
    bool isUniform() const { return uniform_; }
    // The uniform grid's spacing (0 for a list).
    double step() const { return step_; }
    // f_k, k < size().
    double at(size_t k) const;
    std::vector<double> frequencies() const;

  private:
    FrequencyGrid() = default;

    bool uniform_ = false;
    // Uniform: f_k = base_ + (k - shift_) step_, so that the OFDM grid is its formula exactly.
    double base_ = 0.0;
    double step_ = 0.0;
    size_t shift_ = 0;
    size_t count_ = 0;
    std::vector<double> list_;
};

// The subcarrier offsets of FrequencyGrid::subcarriers: (k - floor(count / 2)) spacing.
std::vector<double> subcarrierOffsets(size_t count, double spacing);

}  // namespace tarvix::channel
