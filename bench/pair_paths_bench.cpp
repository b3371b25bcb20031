// Every path of every pair of a generated result set read into arrays through the library's
// readers: the C++ side of the Python module's pair.paths benchmark (bench/compare-pair-paths
// runs both on the same set). RAYFOLD_PAIR_PATHS_SET names the set; without it one of 20,000
// receiver points per pair is generated into the temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <QString>

#include "writer/ResultSetGenerator.h"
#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/PathDataReader.h>
#include <rayfold/binary/PathResults.h>

using namespace tarvix;

namespace {

std::string setDirectory() {
    if (const char* given = std::getenv("RAYFOLD_PAIR_PATHS_SET")) {
        return given;
    }
    const auto directory = std::filesystem::temp_directory_path() / "rayfold_pair_paths_20000";
    if (!std::filesystem::exists(directory / "results.bin.idx")) {
        writer::GeneratorOptions options;
        options.receiverPoints = 20000;
        options.pointsPerFile = 2000;
        std::filesystem::create_directories(directory);
        writer::ResultSetGenerator(options).write(directory.string());
    }
    return directory.string();
}

// One reader per distinct pair of the index, as the Python module opens them.
std::vector<std::unique_ptr<binary::PathDataReader>> openPairs(const std::string& directory) {
    const std::string index = directory + "/results.bin.idx";
    binary::BinaryStream stream;
    stream.open(index, binary::BinaryStream::Read, false);
    binary::BinaryIndex contents;
    binary::readBinaryIndex(stream, contents);
    std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> seen;
    std::vector<std::unique_ptr<binary::PathDataReader>> readers;
    for (const binary::PathFileEntry& entry : contents.pathFiles) {
        const int32_t point =
            entry.kind == binary::PointToSetPathResults ? entry.singlePointIndex : 0;
        if (seen.insert({entry.txSetId, entry.rxSetId, entry.kind, point}).second) {
            QString messages;
            readers.push_back(std::make_unique<binary::PathDataReader>(
                QString::fromStdString(index), 5, entry.txSetId, entry.rxSetId,
                entry.singlePointIndex, -1, &messages));
        }
    }
    return readers;
}

// A point's values in the layout the Python module returns: ids per path, angles per element
// pair, power, phase and time per instance.
struct PointArrays {
    std::vector<uint32_t> ids, sources;
    std::vector<double> angles[4];
    std::vector<double> values[3];
};

PointArrays decodeAll(const binary::PathListBlock& block) {
    PointArrays out;
    const size_t paths = block.pathCount(), nTx = block.txElementCount(),
                 nRx = block.rxElementCount(), nInst = block.instanceCount();
    out.ids.resize(paths);
    out.sources.resize(paths);
    for (auto& angle : out.angles) {
        angle.resize(paths * nTx * nRx);
    }
    for (auto& value : out.values) {
        value.resize(paths * nTx * nRx * nInst);
    }
    size_t pair = 0, at = 0;
    for (size_t p = 0; p < paths; ++p) {
        out.ids[p] = block.pathId(p);
        out.sources[p] = block.sourceId(p);
        for (uint16_t t = 0; t < nTx; ++t) {
            for (uint16_t r = 0; r < nRx; ++r, ++pair) {
                double angles[4];
                block.angles(p, t, r, angles);
                for (int k = 0; k < 4; ++k) {
                    out.angles[k][pair] = angles[k];
                }
                for (uint16_t i = 0; i < nInst; ++i, ++at) {
                    double triple[3];
                    block.triple(p, t, r, i, triple);
                    for (int k = 0; k < 3; ++k) {
                        out.values[k][at] = triple[k];
                    }
                }
            }
        }
    }
    return out;
}

// Header per open path file, read once as the readers keep theirs, and a block per file.
class PathLists {
  public:
    const binary::PathListBlock* load(binary::PathDataReader& reader, uint32_t point) {
        binary::BinaryStream* stream = reader.wrapper().streamForPoint(point);
        auto found = files_.find(stream);
        if (found == files_.end()) {
            found = files_.try_emplace(stream, binary::readPathResultsHeader(*stream)).first;
        }
        File& file = found->second;
        const uint64_t offset = file.header.pointOffsets[point - file.header.firstPoint];
        return file.block.load(*stream, file.header, offset) ? &file.block : nullptr;
    }

  private:
    struct File {
        explicit File(binary::PathResultsHeader read) : header(std::move(read)) {}
        binary::PathResultsHeader header;
        binary::PathListBlock block;
    };
    std::map<binary::BinaryStream*, File> files_;
};

// Each point decoded into arrays that are dropped after it: the readers' own speed, with no
// memory beyond one point's.
void BM_ReadEveryPathOfTheSet(benchmark::State& state) {
    auto readers = openPairs(setDirectory());
    PathLists lists;
    size_t paths = 0;
    for (auto _ : state) {
        for (auto& reader : readers) {
            const uint32_t points = reader->receiverPointCount();
            for (uint32_t point = 0; point < points; ++point) {
                const binary::PathListBlock* block = lists.load(*reader, point);
                if (block == nullptr) {
                    state.SkipWithError("load failed");
                    return;
                }
                PointArrays arrays = decodeAll(*block);
                paths += arrays.ids.size();
                benchmark::DoNotOptimize(arrays.values[0].data());
            }
        }
    }
    state.counters["paths"] = benchmark::Counter(double(paths), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_ReadEveryPathOfTheSet)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
