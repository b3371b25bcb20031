// The frequency responses of many receiver points at once: 64 subcarriers of 20,000 points of
// 20 paths (the size of set P3h), on one thread and on every core, to set against numpy's
// vectorised sum of sqrt(P / P_in) exp(-j (phi + 2 pi f tau)) over the same arrays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <complex>
#include <random>
#include <thread>
#include <vector>

#include <rayfold/channel/FrequencyResponses.h>

using namespace tarvix::channel;

namespace {

constexpr size_t kPoints = 20000;
constexpr size_t kPathsPerPoint = 20;
constexpr size_t kSubcarriers = 64;

struct Points {
    std::vector<ChannelPath> paths;
    std::vector<size_t> firstPath{0};

    Points() {
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (size_t p = 0; p < kPoints; ++p) {
            for (size_t n = 0; n < kPathsPerPoint; ++n) {
                ChannelPath path;
                path.power = 1e-12 * (1.0 + 1000.0 * unit(random));
                path.phase = 6.283185307179586 * unit(random);
                path.timeOfArrival = 1e-6 + 2e-6 * unit(random);
                path.pathType = 1;
                paths.push_back(path);
            }
            firstPath.push_back(paths.size());
        }
    }
};

void BM_FrequencyResponses(benchmark::State& state) {
    static const Points points;
    const PathTable table{points.paths, points.firstPath, kPoints, 1, 1};
    const FrequencyGrid grid = FrequencyGrid::subcarriers(kSubcarriers, 30e3);
    std::vector<std::complex<double>> out(kPoints * kSubcarriers);
    const auto threads = unsigned(state.range(0));
    for (auto _ : state) {
        frequencyResponses(table, 0.5, grid, out, threads);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // One item: one path at one subcarrier.
    state.SetItemsProcessed(state.iterations() * int64_t(kPoints * kPathsPerPoint * kSubcarriers));
}
BENCHMARK(BM_FrequencyResponses)
    ->Arg(1)
    ->Arg(int64_t(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
