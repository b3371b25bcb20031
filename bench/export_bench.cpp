// Export of generated result sets by the built rayfold: plain against gzip at two sizes (the
// export must stay linear on compressed files), and the peak memory of a 10,000 and a 100,000
// receiver point export (it must stay flat). rayfold runs as a child process with its output
// sent to /dev/null, so its own resident set size is measured.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "writer/ResultSetGenerator.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the child runs
// with this process's environment.
extern char** environ;

namespace {

using tarvix::writer::Compression;
using tarvix::writer::GeneratedPair;
using tarvix::writer::GeneratorOptions;
using tarvix::writer::ResultSetGenerator;

struct ChildRun {
    double seconds = 0;
    long peakKilobytes = 0;
};

std::string rayfoldPath() {
    // The default is relative, so without RAYFOLD set the benchmark has to be started from the
    // folder that holds build.
    const char* path = std::getenv("RAYFOLD");
    return path ? path : "build/rayfold";
}

ChildRun runRayfold(const std::string& directory) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 1 is redirected; standard error stays connected, so the child's reasons
    // remain visible.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string program = rayfoldPath();
    // argv points into program and directory, which both outlive the spawn. The casts are there
    // because posix_spawn takes pointers to non-const char.
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(directory.c_str()),
                    nullptr};
    // The clock starts before the spawn and stops after the wait, so the time includes starting
    // and ending the process.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
        throw std::runtime_error("cannot start " + program + " (set RAYFOLD=path/to/rayfold)");
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child. getrusage with RUSAGE_CHILDREN would give the
    // largest of all children waited for, the set generator among them.
    wait4(pid, &status, 0, &usage);
    ChildRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKilobytes = usage.ru_maxrss;
    // A failed export throws instead of returning, so its time does not enter the figures.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("rayfold failed on " + directory);
    }
    return run;
}

// One point-to-set pair, one element pair and instance, one path file over all points.
void writeSet(const std::string& directory, uint32_t points, bool gzip) {
    std::filesystem::create_directories(directory);
    GeneratorOptions options;
    GeneratedPair pair;
    pair.receiverPoints = points;
    options.pairs = {pair};
    // As many points per file as the pair has, so a larger set means a longer file and not more
    // files.
    options.pointsPerFile = points;
    options.txElements = 1;
    options.rxElements = 1;
    options.instances = 1;
    options.maxPathsPerPoint = 8;
    options.compression = gzip ? Compression::Gzip : Compression::Plain;
    ResultSetGenerator(options).write(directory);
}

std::string generatedSet(uint32_t points, bool gzip) {
    const std::string directory = std::filesystem::temp_directory_path().string() +
                                  "/rayfold-bench-" + std::to_string(points) +
                                  (gzip ? "-gzip" : "-plain");
    // A set whose index exists is used again as it stands. After a change to writeSet, delete the
    // old directories or the benchmark keeps measuring the old data.
    if (std::filesystem::exists(directory + "/results.bin.idx")) {
        return directory;
    }
    // Generated in a child process: a spawned rayfold starts as a copy of this process's memory,
    // which must stay small for the child's peak resident size to be rayfold's own.
    const pid_t generator = fork();
    if (generator == 0) {
        writeSet(directory, points, gzip);
        // _exit skips the exit handlers and stream buffers copied from the parent, which would
        // otherwise run or be written twice.
        _exit(0);
    }
    int status = 0;
    waitpid(generator, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("cannot generate " + directory);
    }
    return directory;
}

// Filled by BM_Export and read by reportLinearity under keys such as "4000 gzip"; both must build
// the key the same way.
std::map<std::string, double> secondsPerRun;

void BM_Export(benchmark::State& state) {
    const uint32_t points = static_cast<uint32_t>(state.range(0));
    const bool gzip = state.range(1) != 0;
    const std::string directory = generatedSet(points, gzip);
    double total = 0;
    for (auto _ : state) {
        const ChildRun run = runRayfold(directory);
        // The work happens in another process, so the time measured around the child is reported
        // by hand, which UseManualTime below requires.
        state.SetIterationTime(run.seconds);
        total += run.seconds;
    }
    const double perRun = total / static_cast<double>(state.iterations());
    secondsPerRun[std::to_string(points) + (gzip ? " gzip" : " plain")] = perRun;
    // 0.2 s for 4000 points gives 50 us per point; a linear export shows about the same figure at
    // both sizes.
    state.counters["us/point"] = 1e6 * perRun / points;
}
// Runs each size both plain and gzip, four cases of three exports each. The sizes are repeated in
// reportLinearity and must change together.
BENCHMARK(BM_Export)
    ->ArgsProduct({{4000, 16000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void reportLinearity() {
    // Looks before reading, since operator[] would add a missing key. A case left out by a
    // benchmark filter shows as 0.
    auto at = [](const char* key) { return secondsPerRun.count(key) ? secondsPerRun[key] : 0.0; };
    std::printf("\n%-8s %10s %10s %12s\n", "points", "plain (s)", "gzip (s)", "gzip/plain");
    for (const char* size : {"4000", "16000"}) {
        const double plain = at((std::string(size) + " plain").c_str());
        const double gzip = at((std::string(size) + " gzip").c_str());
        std::printf("%-8s %10.3f %10.3f %12.2f\n", size, plain, gzip, plain > 0 ? gzip / plain : 0);
    }
    // 0.2 s at 4000 points and 0.8 s at 16000 would print 4.00.
    const double plainGrowth = at("16000 plain") / at("4000 plain");
    const double gzipGrowth = at("16000 gzip") / at("4000 gzip");
    std::printf("4x the points: plain %.2fx the time, gzip %.2fx (linear: about 4)\n", plainGrowth,
                gzipGrowth);
}

void reportPeakMemory() {
    std::printf("\n%-8s %16s %10s\n", "points", "peak RSS (MiB)", "time (s)");
    for (uint32_t points : {10000u, 100000u}) {
        const ChildRun run = runRayfold(generatedSet(points, true));
        // Linux gives ru_maxrss in kilobytes, so 51200 prints as 50.0 MiB.
        std::printf("%-8u %16.1f %10.2f\n", points, run.peakKilobytes / 1024.0, run.seconds);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    try {
        benchmark::RunSpecifiedBenchmarks();
        // Has to follow the benchmarks, which fill the times it prints; the memory report makes
        // its own runs.
        reportLinearity();
        reportPeakMemory();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
