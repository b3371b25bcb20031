/*
 * Builds uniform, subcarrier or listed frequency grids through factories that set the private
 * fields, then computes values by index, so a uniform grid stores none.
 */
#include <rayfold/channel/FrequencyGrid.h>

#include <utility>

namespace tarvix::channel {

FrequencyGrid FrequencyGrid::uniform(double first, double step, size_t count) {
    FrequencyGrid grid;
    grid.uniform_ = true;
    grid.base_ = first;
    grid.step_ = step;
    grid.count_ = count;
    return grid;
}

FrequencyGrid FrequencyGrid::subcarriers(size_t count, double spacing) {
    FrequencyGrid grid = uniform(0.0, spacing, count);
    // Integer division puts offset 0 at index count / 2: 4 subcarriers run from -2 to 1 spacings,
    // 5 from -2 to 2.
    grid.shift_ = count / 2;
    return grid;
}

FrequencyGrid FrequencyGrid::list(std::vector<double> frequencies) {
    FrequencyGrid grid;
    grid.list_ = std::move(frequencies);
    return grid;
}

double FrequencyGrid::at(size_t k) const {
    if (!uniform_) {
        // No bounds check: k must be below size().
        return list_[k];
    }
    // Signed: the OFDM grid's lower half lies below the carrier.
    const double index = k >= shift_ ? double(k - shift_) : -double(shift_ - k);
    // Computed afresh from k, so rounding does not build up along the grid.
    return base_ + index * step_;
}

std::vector<double> FrequencyGrid::frequencies() const {
    std::vector<double> values(size());
    for (size_t k = 0; k < values.size(); ++k) {
        values[k] = at(k);
    }
    return values;
}

std::vector<double> subcarrierOffsets(size_t count, double spacing) {
    return FrequencyGrid::subcarriers(count, spacing).frequencies();
}

}  // namespace tarvix::channel
