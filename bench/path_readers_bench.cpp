// Path list readers over a large file, plain and gzip: paths decoded per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/SpreadValues.h"
#include "writer/PathResultsWriter.h"
#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/PathResults.h>

using namespace tarvix;

namespace {

// Measures how fast rows are decoded from a path results file of 2000 points with 60 paths each.
// The benchmark arguments pick a geometry and plain or gzip; benchFile writes a matching file to
// the temp directory once, and openFile opens it and reads its header before timing starts. Two
// benchmarks read from the stream for a single element pair and instance, while the third loads
// each point into a block and decodes every combination from it. The rates come from summed row
// counts.
constexpr size_t kPoints = 2000;
constexpr size_t kPathsPerPoint = 60;

struct Geometry {
    uint16_t nTx, nRx, nInst;
};

using Values = rayfold::bench::SpreadValues;

// The name holds the geometry and the gzip flag, for example 2x2x4 with .bin.gz, and an existing
// file is returned as it is. After a change to the point count, the path count or the value
// formulas, the old file stays in use until it is deleted.
std::string benchFile(Geometry g, bool gzip) {
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("rayfold_paths_bench_" + std::to_string(g.nTx) + "x" + std::to_string(g.nRx) + "x" +
          std::to_string(g.nInst) + (gzip ? ".bin.gz" : ".bin")))
            .string();
    if (std::filesystem::exists(path)) {
        return path;
    }
    writer::PathResultsDescription file;
    file.txElementCount = g.nTx;
    file.rxElementCount = g.nRx;
    file.instanceCount = g.nInst;
    // One generator runs through the whole file; restarting it per point would give every point
    // the same values and let gzip compress the repeats.
    Values values;
    for (size_t k = 0; k < kPoints; ++k) {
        std::vector<writer::PathDescription> paths(kPathsPerPoint);
        for (size_t j = 0; j < paths.size(); ++j) {
            // The low four bits alternate between 1 and 4, the two numbers the filters below are
            // built with, and j sits above them: j = 2 gives 33 and j = 3 gives 52.
            paths[j].pathId = static_cast<uint32_t>(j << 4) | (j % 2 == 0 ? 1 : 4);
            paths[j].sourceId = static_cast<uint32_t>(j);
            paths[j].elements.resize(size_t{g.nTx} * g.nRx);
            for (auto& element : paths[j].elements) {
                element.aoaPhi = values.next() * 6.28;
                element.aoaTheta = values.next() * 3.14;
                element.aodPhi = values.next() * 6.28;
                element.aodTheta = values.next() * 3.14;
                element.instances.resize(g.nInst);
                for (auto& instance : element.instances) {
                    instance = {1e-9 * values.next(), values.next() * 6.28, 1e-6 * values.next()};
                }
            }
        }
        file.points.push_back(std::move(paths));
    }
    writer::saveFile(path, writer::pathResultsBytes(file), gzip);
    return path;
}

struct OpenFile {
    binary::BinaryStream stream;
    binary::PathResultsHeader header;
};

std::unique_ptr<OpenFile> openFile(Geometry g, bool gzip) {
    auto file = std::make_unique<OpenFile>();
    file->stream.open(benchFile(g, gzip), binary::BinaryStream::Read, false);
    file->header = binary::readPathResultsHeader(file->stream);
    return file;
}

// The single elements argument serves both sides, so 2 means 2 x 2 pairs.
Geometry geometryOf(const benchmark::State& state) {
    return {static_cast<uint16_t>(state.range(1)), static_cast<uint16_t>(state.range(1)),
            static_cast<uint16_t>(state.range(2))};
}

// One reader over every point in ascending order, the stream moving forward only.
template <typename Reader>
void runOverPoints(benchmark::State& state, Reader read) {
    const Geometry g = geometryOf(state);
    auto file = openFile(g, state.range(0) != 0);
    const binary::PathTypeFilter filter{1, 4};
    binary::ResultRows rows;
    size_t paths = 0;
    for (auto _ : state) {
        for (uint64_t offset : file->header.pointOffsets) {
            // Indices count from zero, so this asks for the last pair and instance: 1, 1, 3 in the
            // 2 x 2 x 4 geometry and 0, 0, 0 in the smallest.
            if (!read(*file, offset, g.nTx - 1, g.nRx - 1, g.nInst - 1, filter, rows)) {
                state.SkipWithError("read failed");
                // SkipWithError does not leave the loop by itself, so the return is needed; the
                // counter is then not set.
                return;
            }
            paths += rows.rowCount();
        }
        benchmark::DoNotOptimize(rows.values.data());
    }
    // The sum runs over all iterations, and kIsRate divides it by the measured time.
    state.counters["paths/s"] = benchmark::Counter(double(paths), benchmark::Counter::kIsRate);
}

void BM_ReadCirRows(benchmark::State& state) {
    runOverPoints(state, [](OpenFile& f, uint64_t offset, uint16_t t, uint16_t r, uint16_t i,
                            const binary::PathTypeFilter& filter, binary::ResultRows& rows) {
        return binary::readCirRows(f.header, f.stream, offset, t, r, i, filter, rows);
    });
}

void BM_ReadAngleRows(benchmark::State& state) {
    runOverPoints(state, [](OpenFile& f, uint64_t offset, uint16_t t, uint16_t r, uint16_t i,
                            const binary::PathTypeFilter& filter, binary::ResultRows& rows) {
        return binary::readAngleRows(f.header, f.stream, offset, t, r, i, filter, rows);
    });
}

// The export's pattern: per point, CIR and angle rows of every element pair and instance from
// one kept block. Paths counted once per (t, r, i) query pair.
void BM_BlockAllQueriesPerPoint(benchmark::State& state) {
    const Geometry g = geometryOf(state);
    auto file = openFile(g, state.range(0) != 0);
    const binary::PathTypeFilter filter{1, 4};
    binary::PathListBlock block;
    binary::ResultRows cir;
    binary::ResultRows angles;
    size_t paths = 0;
    for (auto _ : state) {
        for (uint64_t offset : file->header.pointOffsets) {
            // One load serves every query of the point: in the 2 x 2 x 4 geometry, 16 index
            // triples, each decoded for CIR and for angles, make 32 decodes.
            if (!block.loadedFrom(offset)) {
                block.load(file->stream, file->header, offset);
            }
            for (uint16_t t = 0; t < g.nTx; ++t) {
                for (uint16_t r = 0; r < g.nRx; ++r) {
                    for (uint16_t i = 0; i < g.nInst; ++i) {
                        if (!binary::decodeCirRows(block, t, r, i, filter, cir) ||
                            !binary::decodeAngleRows(block, t, r, i, filter, angles)) {
                            state.SkipWithError("decode failed");
                            return;
                        }
                        paths += cir.rowCount();
                    }
                }
            }
        }
        benchmark::DoNotOptimize(angles.values.data());
    }
    state.counters["paths/s"] = benchmark::Counter(double(paths), benchmark::Counter::kIsRate);
}

// Arguments: gzip (0/1), elements per side, instances.
void geometries(benchmark::internal::Benchmark* b) {
    b->ArgNames({"gzip", "elements", "instances"});
    for (int gzip : {0, 1}) {
        // The values are read back by position through state.range, so their order must agree with
        // geometryOf and with the gzip test in the benchmarks.
        b->Args({gzip, 1, 1});
        b->Args({gzip, 2, 4});
    }
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_ReadCirRows)->Apply(geometries);
BENCHMARK(BM_ReadAngleRows)->Apply(geometries);
BENCHMARK(BM_BlockAllQueriesPerPoint)->Apply(geometries);

BENCHMARK_MAIN();
