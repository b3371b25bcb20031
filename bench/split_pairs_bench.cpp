// The readers over one pair: a pair split over many path files against the same pair in one,
// and what a gzip file costs to open (its check) and to read once after it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/support/SpreadValues.h"
#include "tests/support/ResultSetFixture.h"
#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/PathDataReader.h>
#include <rayfold/binary/PathResults.h>

using namespace tarvix;
using rayfold::test::ResultSetWriter;

namespace {

constexpr uint32_t kPoints = 4000;
constexpr size_t kPathsPerPoint = 10;

using Values = rayfold::bench::SpreadValues;

// Points first..first + count - 1 of a 1 x 1 element, one-instance file.
writer::PathResultsDescription pathFile(uint32_t first, uint32_t count, Values& values) {
    writer::PathResultsDescription file;
    file.firstPoint = first;
    for (uint32_t p = 0; p < count; ++p) {
        std::vector<writer::PathDescription> paths(kPathsPerPoint);
        for (size_t k = 0; k < paths.size(); ++k) {
            paths[k].pathId = static_cast<uint32_t>(k << 4 | 1);
            paths[k].sourceId = static_cast<uint32_t>(k);
            writer::PathElementValues element;
            element.aoaPhi = values.next() * 6.28;
            element.aoaTheta = values.next() * 3.14;
            element.aodPhi = values.next() * 6.28;
            element.aodTheta = values.next() * 3.14;
            element.instances.push_back(
                {1e-9 * values.next(), values.next(), 1e-6 * values.next()});
            paths[k].elements.push_back(element);
        }
        file.points.push_back(std::move(paths));
    }
    return file;
}

// Kind 1 pair (1, 2) of kPoints points split evenly over `files` path files; made once.
std::string splitSet(uint32_t files, bool gzip) {
    std::string name = "rayfold_split_bench_";
    name.append(std::to_string(files)).append(gzip ? "_gz" : "");
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
    const std::string index = (dir / "set.bin.idx").string();
    if (std::filesystem::exists(index)) {
        return index;
    }
    std::filesystem::create_directories(dir);
    ResultSetWriter set(dir.string());
    set.addPointToSetBase(kPoints);
    const uint32_t perFile = kPoints / files;
    Values values;
    for (uint32_t k = 0; k < files; ++k) {
        const uint32_t count = k + 1 == files ? kPoints - k * perFile : perFile;
        std::string file = "p";
        set.addPaths(file.append(std::to_string(k)).append(".bin"), 1, 2,
                     binary::PointToSetPathResults, pathFile(k * perFile, count, values), 0, 's',
                     gzip);
    }
    return set.saveIndex();
}

// The export's pattern over one pair: build the reader, then CIR and angles of every point.
void BM_ReadSplitPair(benchmark::State& state) {
    const QString index = QString::fromStdString(
        splitSet(static_cast<uint32_t>(state.range(1)), state.range(0) != 0));
    binary::ResultRows cir;
    binary::ResultRows angles;
    for (auto _ : state) {
        QString messages;
        binary::PathDataReader reader(index, binary::BuildMode::BinaryIndex, 1, 2, -1, -1,
                                      &messages);
        for (uint32_t p = 0; p < kPoints; ++p) {
            if (!reader.queryPathData(cir, binary::ResultType::Cir, p, 0, 0, 0) ||
                !reader.queryPathData(angles, binary::ResultType::Angles, p, 0, 0, 0)) {
                state.SkipWithError("query failed");
                return;
            }
        }
        benchmark::DoNotOptimize(angles.values.data());
    }
}
BENCHMARK(BM_ReadSplitPair)
    ->ArgNames({"gzip", "files"})
    ->ArgsProduct({{0, 1}, {1, 4, 16, 64, 100}})
    ->Unit(benchmark::kMillisecond);

// The pair's one gzip path file (2.6 MB of data): opening it checks it whole; reading it after
// reads it once more.
std::string largeGzipFile() {
    return std::filesystem::path(splitSet(1, true)).parent_path() / "p0.bin";
}

void BM_GzipOpen(benchmark::State& state) {
    const std::string path = largeGzipFile();
    for (auto _ : state) {
        binary::BinaryStream stream;
        stream.open(path, binary::BinaryStream::Read, false);
        benchmark::DoNotOptimize(stream.dataSize());
    }
}
BENCHMARK(BM_GzipOpen)->Unit(benchmark::kMillisecond);

void BM_GzipOpenAndReadInOrder(benchmark::State& state) {
    const std::string path = largeGzipFile();
    for (auto _ : state) {
        binary::BinaryStream stream;
        stream.open(path, binary::BinaryStream::Read, false);
        const binary::PathResultsHeader header = binary::readPathResultsHeader(stream);
        binary::PathListBlock block;
        for (uint64_t offset : header.pointOffsets) {
            block.load(stream, header, offset);
        }
        benchmark::DoNotOptimize(block.pathCount());
    }
}
BENCHMARK(BM_GzipOpenAndReadInOrder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
