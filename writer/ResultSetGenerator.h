#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "writer/PathResultsWriter.h"
#include "writer/Preamble.h"
#include <rayfold/binary/AntennaData.h>
#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/Instances.h>
#include <rayfold/binary/Locations.h>

namespace tarvix::writer {

// Which form the binary files take; Mixed alternates file by file.
enum class FileForms { Current, Legacy, Mixed };
enum class Compression { Plain, Gzip, Mixed };

// One transmitter/receiver set pair of the result set.
struct GeneratedPair {
    int32_t kind = 1;  // 1 point to set, 8 monostatic, 9 many to point
    uint32_t txSetId = 1;
    uint32_t rxSetId = 2;
    int32_t singlePointIndex = 0;  // point of the single-point side (written into the index)
    uint32_t receiverPoints = 10;  // points of the side the path files run over
    // Counts written into the pair's path file headers; default: the generator's.
    std::optional<uint16_t> txElements;
    std::optional<uint16_t> rxElements;
    std::optional<uint16_t> instances;
};

// One propagation path as the path file holds it.
struct GeneratedPath {
    uint32_t pathId = 0;  // low 4 bits: path type
    uint32_t sourceId = 0;
    std::string interactions;                 // as written to the ".p2m" file
    std::vector<PathElementValues> elements;  // index t * rxElements + r
};

struct GeneratorOptions {
    uint32_t receiverPoints = 10;  // of each pair in the standard layout
    uint32_t pointsPerFile = 4;    // receiver points per path results file
    uint16_t txElements = 2;
    uint16_t rxElements = 2;
    uint16_t instances = 2;
    uint32_t maxPathsPerPoint = 6;
    FileForms forms = FileForms::Current;
    Compression compression = Compression::Plain;
    uint64_t seed = 1;
    // Empty: the standard layout of standardPairs(receiverPoints).
    std::vector<GeneratedPair> pairs;
    // The transmitter antenna's input power (W) per instance, listing these alone, so that
    // later instances have none; default: 1 W for every instance.
    std::optional<std::vector<double>> txInputPowers;
    // (pair, receiver point) whose ".p2m" file is not written.
    std::set<std::pair<size_t, uint32_t>> missingPathIdFiles;
    // Replace the generated paths or the ".p2m" text of a point (nullopt: no file) when set.
    std::function<std::vector<GeneratedPath>(size_t pair, uint32_t point)> paths;
    std::function<std::optional<std::string>(size_t pair, uint32_t point)> pathIdText;
};

// A consistent result set: an index, stationary location files of every set with their
// elements, an instances file, transmitter and receiver antennas, path results files that split
// each pair's receiver points into ranges, and one ".p2m" identifier file per receiver point.
// Paths are a function of (seed, pair, point), so the model is recomputed on demand rather
// than held: a set of 100,000 points costs no memory to describe.
class ResultSetGenerator {
  public:
    explicit ResultSetGenerator(GeneratorOptions options);

    // Writes every file into directory (which must exist) and returns their names; the index
    // is "results.bin.idx". Throws std::runtime_error when a file cannot be written.
    std::set<std::string> write(const std::string& directory) const;
    // The same files as write() writes, by name, as bytes a file would hold: for a reader that
    // takes them from memory.
    std::map<std::string, std::vector<uint8_t>> files() const;

    const GeneratorOptions& options() const { return options_; }
    const std::vector<GeneratedPair>& pairs() const { return pairs_; }
    size_t pairCount() const { return pairs_.size(); }
    uint16_t txElements(size_t pair) const;
    uint16_t rxElements(size_t pair) const;
    uint16_t instances(size_t pair) const;

    // Every path of the point, every type, in file order.
    std::vector<GeneratedPath> pathsAt(size_t pair, uint32_t point) const;
    // The ".p2m" text of the point; nullopt when no file is written.
    std::optional<std::string> pathIdText(size_t pair, uint32_t point) const;
    // "pathids.txSet001.txPt001.rxSet002.rxPt001.p2m" and the like.
    std::string pathIdFileName(size_t pair, uint32_t point) const;

    // The index as written; its path file entries in order, one per path results file.
    binary::BinaryIndex index() const;
    // For each path file entry of index(): the pair it belongs to and its point range.
    struct PathFileSpan {
        size_t pair;
        uint32_t firstPoint;
        uint32_t lastPoint;
    };
    std::vector<PathFileSpan> pathFileSpans() const;

    // The form and compression of the k-th binary file written (index first, then locations,
    // instances, antennas and path files in index order).
    PreambleForm formOf(size_t fileNumber) const;
    bool gzipOf(size_t fileNumber) const;

    // kind 1 (transmitter 1, points 0 and 4, receivers of set 2), kind 8 (set 3) and kind 9
    // (transmitters of set 5 to the one receiver of set 4).
    static std::vector<GeneratedPair> standardPairs(uint32_t receiverPoints);
    // The shipped sample: 6 points in files of 4, 2 x 1 elements, 2 instances, mixed forms and
    // compression, the identifier file of pair 0 point 2 left out.
    static GeneratorOptions sampleOptions();

  private:
    struct GeneratedSet {
        uint32_t id = 0;
        uint32_t points = 0;
        bool transmits = false;
        bool receives = false;
    };
    void deriveSets();
    binary::StationaryLocations locationsOf(const GeneratedSet& generated) const;
    binary::Instances instanceSet() const;
    binary::AntennaData antennaOf(const binary::AntennaFileEntry& entry) const;
    using FileVisitor =
        std::function<void(const std::string& name, const std::vector<uint8_t>& bytes, bool gzip)>;
    // Every file of the set in the order write() writes them.
    void forEachFile(const FileVisitor& visit) const;
    std::vector<uint8_t> pathFileBytes(const PathFileSpan& span, PreambleForm form) const;

    GeneratorOptions options_;
    std::vector<GeneratedPair> pairs_;
    std::vector<GeneratedSet> sets_;
};

}  // namespace tarvix::writer
