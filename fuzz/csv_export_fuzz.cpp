// CSV writing: a well-formed result set from the generator, with values, identifiers and
// ".p2m" texts from the fuzzer's bytes and set ids that may give two pairs the same CSV names,
// held in memory and exported twice into a tmpfs directory (with one worker, or with two). Before
// the second export some CSV files are replaced by a directory or by a file that must be rewritten.
// Every CSV file must start with the header and end with a whole row, each row of ten fields
// (interaction strings hold commas and quotes); a directory at a CSV name stays a directory; the
// export leaves no file but its CSV files behind.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/CsvFiles.h"
#include "fuzz/support/ExportTarget.h"
#include "writer/ResultSetGenerator.h"

namespace {

using tarvix::writer::GeneratedPath;
using tarvix::writer::GeneratorOptions;
using tarvix::writer::ResultSetGenerator;

constexpr size_t kMaxInputBytes = 4096;

// Ids 65537 and 65539 share their low 16 bits with 1 and 3, as CSV names do.
uint32_t setId(FuzzedDataProvider& in) {
    return in.PickValueInArray<uint32_t>({1, 2, 3, 4, 65537, 65539});
}

GeneratorOptions optionsFrom(FuzzedDataProvider& in) {
    GeneratorOptions options;
    options.receiverPoints = in.ConsumeIntegralInRange<uint32_t>(1, 2);
    options.pointsPerFile = in.ConsumeIntegralInRange<uint32_t>(1, 2);
    options.txElements = in.ConsumeIntegralInRange<uint16_t>(1, 2);
    options.rxElements = in.ConsumeIntegralInRange<uint16_t>(1, 2);
    // Two of each would make eight files a point: any two of them show how the indices
    // combine, and files are most of an execution's cost.
    const bool bothSidesTwo = options.txElements == 2 && options.rxElements == 2;
    options.instances = bothSidesTwo ? 1 : in.ConsumeIntegralInRange<uint16_t>(1, 2);
    options.maxPathsPerPoint = in.ConsumeIntegralInRange<uint32_t>(0, 4);
    options.forms =
        in.PickValueInArray({tarvix::writer::FileForms::Current, tarvix::writer::FileForms::Legacy,
                             tarvix::writer::FileForms::Mixed});
    options.compression =
        in.PickValueInArray({tarvix::writer::Compression::Plain, tarvix::writer::Compression::Gzip,
                             tarvix::writer::Compression::Mixed});
    options.seed = in.ConsumeIntegral<uint8_t>();
    const size_t pairs = in.ConsumeIntegralInRange<size_t>(1, 2);
    for (size_t p = 0; p < pairs; ++p) {
        tarvix::writer::GeneratedPair pair;
        pair.kind = in.PickValueInArray({1, 8, 9});
        pair.txSetId = setId(in);
        pair.rxSetId = pair.kind == 8 ? pair.txSetId : setId(in);
        pair.singlePointIndex = in.ConsumeIntegralInRange<int32_t>(0, 1);
        pair.receiverPoints = options.receiverPoints;
        options.pairs.push_back(pair);
    }
    return options;
}

GeneratedPath fuzzedPath(FuzzedDataProvider& in, const GeneratorOptions& options) {
    GeneratedPath path;
    path.pathId = in.ConsumeIntegral<uint32_t>();
    path.sourceId = in.ConsumeIntegral<uint8_t>();
    path.interactions = in.ConsumeRandomLengthString(16);
    path.elements.resize(size_t{options.txElements} * options.rxElements);
    for (auto& element : path.elements) {
        element.aoaPhi = in.ConsumeFloatingPoint<double>();
        element.aodTheta = in.ConsumeFloatingPoint<double>();
        element.instances.push_back({in.ConsumeFloatingPoint<double>(),
                                     in.ConsumeFloatingPoint<double>(),
                                     in.ConsumeFloatingPoint<double>()});
    }
    return path;
}

std::string pathIdTextOf(const std::vector<GeneratedPath>& paths) {
    std::string text;
    for (const GeneratedPath& path : paths) {
        text += std::to_string(path.pathId) + ' ' + path.interactions + '\n';
    }
    return text;
}

// Paths and ".p2m" texts of every point, fixed before the generator asks for them: it may ask
// more than once.
struct PointTables {
    std::map<std::pair<size_t, uint32_t>, std::vector<GeneratedPath>> paths;
    std::map<std::pair<size_t, uint32_t>, std::optional<std::string>> texts;
};

PointTables pointTables(FuzzedDataProvider& in, const GeneratorOptions& options) {
    const ResultSetGenerator plain(options);
    PointTables tables;
    for (size_t pair = 0; pair < plain.pairCount(); ++pair) {
        for (uint32_t point = 0; point < options.receiverPoints; ++point) {
            const std::pair key{pair, point};
            auto& paths = tables.paths[key];
            paths = plain.pathsAt(pair, point);
            if (in.ConsumeBool() && !paths.empty()) {
                paths.front() = fuzzedPath(in, options);
            }
            switch (in.ConsumeIntegralInRange(0, 3)) {
                case 0:
                    tables.texts[key] = std::nullopt;
                    break;
                case 1:
                    tables.texts[key] = in.ConsumeRandomLengthString(64);
                    break;
                default:
                    tables.texts[key] = pathIdTextOf(paths);
            }
        }
    }
    return tables;
}

// Puts a directory or a stale file in place of some CSV files; returns the directories.
std::set<std::string> disturb(FuzzedDataProvider& in,
                              const rayfold::fuzz::ScratchDirectory& directory,
                              const std::set<std::string>& csvNames) {
    std::set<std::string> placedDirectories;
    for (const std::string& name : csvNames) {
        const std::string path = directory.pathOf(name);
        switch (in.ConsumeIntegralInRange(0, 3)) {
            case 0:
                ::unlink(path.c_str());
                ::mkdir(path.c_str(), 0755);
                placedDirectories.insert(name);
                break;
            case 1:
                rayfold::fuzz::writeWholeFile(path, "stale\n", 6);
                break;
            default:
                break;
        }
    }
    return placedDirectories;
}

// One execution in sixteen also runs the parallel run, whose threads cost as much as the rest
// of it. The choice follows a hash of the whole input, not a byte of it: the fuzzer would learn
// to keep such a byte, and most of its mutations would run the parallel run.
bool runsInParallel(const uint8_t* data, size_t size) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (size_t k = 0; k < size; ++k) {
        hash = (hash ^ data[k]) * 16777619u;
    }
    return hash % 16 == 15;
}

}  // namespace

const std::string_view rayfold::fuzz::kExportTargetName = "csv-export";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInputBytes) {
        return -1;
    }
    FuzzedDataProvider in(data, size);
    const rayfold::fuzz::ScratchDirectory& scratch = rayfold::fuzz::exportScratch();
    GeneratorOptions options = optionsFrom(in);
    PointTables tables;
    std::map<std::string, std::vector<uint8_t>> inputs;
    try {
        tables = pointTables(in, options);
        options.paths = [&tables](size_t pair, uint32_t point) {
            return tables.paths.at({pair, point});
        };
        options.pathIdText = [&tables](size_t pair, uint32_t point) {
            return tables.texts.at({pair, point});
        };
        inputs = ResultSetGenerator(options).files();
    } catch (const std::exception&) {
        // Options the generator cannot lay out (a set both sides of two kinds) are no input.
        return 0;
    }
    // The inputs stay in memory; the scratch directory holds the export's files alone, and each
    // execution removes what it leaves there.
    const bool parallel = runsInParallel(data, size);
    const auto held = rayfold::fuzz::holdFiles(scratch.path(), std::move(inputs));
    rayfold::fuzz::exportDirectory(scratch.path(), held, parallel);
    const std::set<std::string> csvNames = rayfold::fuzz::checkExportedFiles(scratch);
    if (!in.ConsumeBool()) {
        scratch.remove(csvNames);
        return 0;
    }
    const std::set<std::string> placedDirectories = disturb(in, scratch, csvNames);
    rayfold::fuzz::exportDirectory(scratch.path(), held, parallel);
    const std::set<std::string> names = scratch.names();
    for (const std::string& name : names) {
        const std::string path = scratch.pathOf(name);
        if (placedDirectories.count(name) != 0) {
            struct stat info {};
            if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
                std::fprintf(stderr, "directory %s was replaced\n", name.c_str());
                std::abort();
            }
        } else {
            if (csvNames.count(name) == 0) {
                std::fprintf(stderr, "second export left %s behind\n", name.c_str());
                std::abort();
            }
            rayfold::fuzz::checkCsvFile(path);
        }
    }
    scratch.remove(names);
    return 0;
}
