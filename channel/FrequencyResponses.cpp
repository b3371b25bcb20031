/*
 * Fills one output array with the responses of a whole path table, sharing the points among
 * several threads. The entry function checks the table and the output size, then the calling
 * thread and its helpers run the same loop over one shared job. Each takes blocks of points from
 * an atomic counter and writes only their slices of the output, so no lock is needed.
 */
#include <rayfold/channel/FrequencyResponses.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

#include <rayfold/channel/FrequencyResponse.h>

namespace tarvix::channel {

namespace {

// Points handed out at a time: few enough to balance uneven path counts, many enough that the
// shared counter is rarely touched.
constexpr size_t kPointsPerTake = 16;

struct Job {
    const PathTable& table;
    double inputPower;
    const FrequencyGrid& grid;
    std::span<std::complex<double>> out;
    PathTypes types;
    std::atomic<size_t> nextPoint{0};
};

void work(Job& job) {
    const size_t perPoint = job.table.txElements * job.table.rxElements;
    const size_t frequencies = job.grid.size();
    for (;;) {
        // Relaxed order is enough, as the counter only hands out distinct blocks. With 40 points
        // the takes start at 0, 16 and 32, the last cut to 40; a take at 48 ends the loop.
        const size_t first = job.nextPoint.fetch_add(kPointsPerTake, std::memory_order_relaxed);
        if (first >= job.table.points) {
            return;
        }
        const size_t last = std::min(job.table.points, first + kPointsPerTake);
        for (size_t c = first * perPoint; c < last * perPoint; ++c) {
            frequencyResponse(job.table.combination(c), job.inputPower, job.grid,
                              job.out.subspan(c * frequencies, frequencies), job.types);
        }
    }
}

}  // namespace

void frequencyResponses(const PathTable& table, double inputPower, const FrequencyGrid& grid,
                        std::span<std::complex<double>> out, unsigned threads, PathTypes types) {
    table.check();
    const size_t combinations = table.combinations();
    // Dividing first keeps the product below from wrapping; an empty grid skips the division by
    // zero.
    if (grid.size() != 0 && combinations > std::numeric_limits<size_t>::max() / grid.size()) {
        throw std::invalid_argument("frequency responses: too many values");
    }
    if (out.size() != combinations * grid.size()) {
        throw std::invalid_argument("frequency responses: the output does not match the table");
    }
    Job job{table, inputPower, grid, out, types};
    // 8 threads for 3 points give 3 workers. The inner max keeps the upper bound at 1 for an empty
    // table, since std::clamp needs it no lower than the lower bound.
    const size_t workers = std::clamp<size_t>(threads, 1, std::max<size_t>(table.points, 1));
    {
        // Joined on leaving the block, also when starting one of them throws.
        std::vector<std::jthread> helpers;
        helpers.reserve(workers - 1);
        for (size_t w = 1; w < workers; ++w) {
            helpers.emplace_back([&job] { work(job); });
        }
        work(job);
    }
}

}  // namespace tarvix::channel
