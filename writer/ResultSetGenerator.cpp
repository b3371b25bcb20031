/*
 * Turns a list of transmitter/receiver set pairs into the named files of a result set. The
 * constructor settles the pairs and derives from them the point sets they refer to; the later
 * const methods compute what they return from those members. forEachFile drives the output: it
 * builds the index, then asks for the bytes of each listed file in turn and hands them to a
 * visitor, which write() points at the disk and files() at a map. Files agree with each other
 * because the path files and the identifier texts both draw on pathsAt, and because the index,
 * sets_ and pathFileSpans share one order that forEachFile matches by position.
 */
#include "writer/ResultSetGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "writer/AntennaWriter.h"
#include "writer/IndexWriter.h"
#include "writer/InstancesWriter.h"
#include "writer/LocationWriter.h"
#include <rayfold/binary/AntennaData.h>
#include <rayfold/binary/Instances.h>
#include <rayfold/binary/Locations.h>

namespace tarvix::writer {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLightSpeed = 299792458.0;  // m/s

// splitmix64: a small, well-mixed deterministic sequence per (seed, pair, point).
class Sequence {
  public:
    explicit Sequence(uint64_t state) : state_(state) {}
    uint64_t next() {
        // Only this addition changes the state; the lines below mix a copy. Equal starting states
        // therefore give equal sequences, which lets pathsAt recompute a point at will.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // The result lies in 0 to bound - 1. A bound of 0 gives 0 without dividing by zero and without
    // using up a draw.
    uint32_t below(uint32_t bound) {
        return bound == 0 ? 0 : static_cast<uint32_t>(next() % bound);
    }

  private:
    uint64_t state_;
};

// Patterns must take unsigned int conversions, four at most. A pattern with fewer leaves the extra
// arguments unused, and text beyond 127 characters is cut off.
std::string format(const char* pattern, uint32_t a, uint32_t b = 0, uint32_t c = 0,
                   uint32_t d = 0) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c, d);
    return buffer;
}

// Mostly specular paths, some display and diffuse ones (exported), and some of the types the
// CIR and angle queries leave out (aggregate_PO, time and angle bins).
uint32_t pathTypeFor(Sequence& sequence) {
    // Repetition sets the weights: type 1 fills 5 of the 12 places, type 4 two, the others one
    // each. Every value has to stay below 16, because pathsAt stores it in the low four bits of
    // the path id.
    static constexpr uint32_t kTypes[] = {1, 1, 1, 1, 1, 3, 4, 4, 2, 5, 6, 7};
    return kTypes[sequence.below(sizeof kTypes / sizeof kTypes[0])];
}

// Draws 0 to 3 steps between the two ends. Two steps drawn as R and D give "Tx-R-D-Rx", or
// "Tx-R-D-DS-Rx" for type 4.
std::string interactionsFor(Sequence& sequence, uint32_t type) {
    static const char* const kSteps[] = {"R", "D", "T", "R", "R"};
    std::string text = "Tx";
    const uint32_t steps = sequence.below(4);
    for (uint32_t k = 0; k < steps; ++k) {
        text += '-';
        text += kSteps[sequence.below(5)];
    }
    if (type == 4) {
        text += "-DS";
    }
    return text + "-Rx";
}

// Takes five draws for the element and one more per instance, so changing the instance count or
// the order of these lines changes the elements and paths drawn afterwards for the same seed.
PathElementValues elementValuesFor(Sequence& sequence, double distance, uint16_t instances) {
    PathElementValues element;
    element.aoaPhi = (2 * sequence.unit() - 1) * kPi;
    element.aoaTheta = sequence.unit() * kPi;
    element.aodPhi = (2 * sequence.unit() - 1) * kPi;
    element.aodTheta = sequence.unit() * kPi;
    // The logarithm needs a positive distance; pathsAt passes at least 40. At 100 m the loss is 60
    // + 40 dB plus up to 30 dB at random.
    const double pathLossDb = 60 + 20 * std::log10(distance) + 30 * sequence.unit();
    for (uint16_t i = 0; i < instances; ++i) {
        PathInstanceValues values;
        // Each further instance loses another 0.5 dB. A loss of 100 dB gives 1e-10 W for instance
        // 0 and about 8.9e-11 W for instance 1.
        values.power = std::pow(10.0, -(pathLossDb + 0.5 * i) / 10.0);  // watts for 1 W in
        values.phase = (2 * sequence.unit() - 1) * kPi;
        // Depends only on distance and instance, so the element pairs of one path arrive together.
        // The millionth added per instance keeps the instances distinguishable.
        values.timeOfArrival = distance / kLightSpeed * (1 + 1e-6 * i);
        element.instances.push_back(values);
    }
    return element;
}

// Element j of location k, the transmitters' 20 m above the receivers.
binary::TxRxElement elementAt(uint32_t k, uint16_t j, bool transmits) {
    binary::TxRxElement made(binary::Cartesian);
    made.elementId = j + 1;
    // The downcast holds only while the element is constructed as Cartesian above; change both
    // together.
    auto& point = static_cast<binary::CartesianPoint&>(*made.gPoint);
    // Points form a 10 m grid, 300 to a row, with elements 5 cm apart along x. Location 301,
    // element 1 lies at x = 10.05, y = 10, as k / 300 is an integer division.
    point.x = 10.0 * (k % 300) + 0.05 * j;
    point.y = 10.0 * (k / 300);
    point.z = 1.5 + 20.0 * transmits;
    return made;
}

}  // namespace

ResultSetGenerator::ResultSetGenerator(GeneratorOptions options) : options_(std::move(options)) {
    // Reads options_ rather than the parameter, which has been moved from by now.
    pairs_ = options_.pairs.empty() ? standardPairs(options_.receiverPoints) : options_.pairs;
    // With 0 the loop in pathFileSpans would not advance.
    if (options_.pointsPerFile == 0) {
        throw std::invalid_argument("pointsPerFile must be at least 1");
    }
    deriveSets();
}

std::vector<GeneratedPair> ResultSetGenerator::standardPairs(uint32_t receiverPoints) {
    std::vector<GeneratedPair> pairs(4);
    // Values are kind, transmitter set, receiver set, single point and receiver points; the empty
    // braces leave the three counts to the generator's options. The first two pairs share their
    // sets and differ in the transmitter point, so set 1 ends up with 5 points.
    pairs[0] = {1, 1, 2, 0, receiverPoints, {}, {}, {}};
    pairs[1] = {1, 1, 2, 4, receiverPoints, {}, {}, {}};
    pairs[2] = {8, 3, 3, 0, receiverPoints, {}, {}, {}};
    pairs[3] = {9, 5, 4, 0, receiverPoints, {}, {}, {}};
    return pairs;
}

GeneratorOptions ResultSetGenerator::sampleOptions() {
    GeneratorOptions options;
    options.receiverPoints = 6;
    options.pointsPerFile = 4;
    options.rxElements = 1;
    options.maxPathsPerPoint = 5;
    options.forms = FileForms::Mixed;
    options.compression = Compression::Mixed;
    options.seed = 2024;
    // Both numbers count from 0, while file names count from 1: the file left out is the one
    // ending in "rxPt003.p2m".
    options.missingPathIdFiles.insert({0, 2});
    return options;
}

// Sets are listed in order of first mention, which fixes the order of the location and antenna
// files. The standard pairs give 1, 2, 3, 5, 4.
void ResultSetGenerator::deriveSets() {
    // Finds the set or adds an empty one. Adding may reallocate sets_ and invalidate references
    // returned earlier, so tx below is used before the next call and the sets are looked up again
    // afterwards.
    auto setOf = [this](uint32_t id) -> GeneratedSet& {
        for (GeneratedSet& set : sets_) {
            if (set.id == id) {
                return set;
            }
        }
        sets_.push_back({id, 0, false, false});
        return sets_.back();
    };
    std::set<uint32_t> singleReceivers;
    for (const GeneratedPair& pair : pairs_) {
        if (pair.kind != 1 && pair.kind != 8 && pair.kind != 9) {
            throw std::invalid_argument("pair kind must be 1, 8 or 9");
        }
        if (pair.kind == 8 && pair.txSetId != pair.rxSetId) {
            throw std::invalid_argument("a monostatic pair has one set");
        }
        GeneratedSet& tx = setOf(pair.txSetId);
        tx.transmits = true;
        GeneratedSet& rx = setOf(pair.rxSetId);
        rx.receives = true;
        // Points needed to hold the single point: index 4 needs 5, and a negative index counts as
        // 0 and needs 1. The maxima below let pairs share a set, which grows to the largest need.
        const uint32_t single = static_cast<uint32_t>(std::max(pair.singlePointIndex, 0)) + 1;
        if (pair.kind == 1) {
            setOf(pair.txSetId).points = std::max(setOf(pair.txSetId).points, single);
            setOf(pair.rxSetId).points = std::max(setOf(pair.rxSetId).points, pair.receiverPoints);
        } else if (pair.kind == 8) {
            setOf(pair.txSetId).points = std::max(setOf(pair.txSetId).points, pair.receiverPoints);
        } else {
            // The reader is given no receiver point, so the single receiver side holds one.
            setOf(pair.txSetId).points = std::max(setOf(pair.txSetId).points, pair.receiverPoints);
            setOf(pair.rxSetId).points = std::max(setOf(pair.rxSetId).points, 1u);
            singleReceivers.insert(pair.rxSetId);
        }
    }
    // Checked after the loop because a later pair can still enlarge the set, for instance by using
    // it as the receivers of a kind 1 pair with 10 points.
    for (uint32_t id : singleReceivers) {
        if (setOf(id).points != 1) {
            throw std::invalid_argument("the receiver set of a many-to-point pair has one point");
        }
    }
}

// A pair's own count wins even when it is 0; a pair number out of range throws std::out_of_range.
// The same goes for the next two methods.
uint16_t ResultSetGenerator::txElements(size_t pair) const {
    return pairs_.at(pair).txElements.value_or(options_.txElements);
}
uint16_t ResultSetGenerator::rxElements(size_t pair) const {
    return pairs_.at(pair).rxElements.value_or(options_.rxElements);
}
uint16_t ResultSetGenerator::instances(size_t pair) const {
    return pairs_.at(pair).instances.value_or(options_.instances);
}

// Called separately for the path file and for the identifier text of a point. A replacement
// function in options_.paths must therefore return the same paths for the same arguments, or the
// two files disagree.
std::vector<GeneratedPath> ResultSetGenerator::pathsAt(size_t pair, uint32_t point) const {
    if (options_.paths) {
        return options_.paths(pair, point);
    }
    // The point fills the low 32 bits and the pair starts at bit 40, so they do not overlap: pair
    // 1, point 2 contributes 0x10000000002.
    Sequence sequence(options_.seed * 0x100000001B3ull ^ (uint64_t{pair} << 40) ^ point);
    // The + 1 makes maxPathsPerPoint itself reachable. Zero is possible too: such a point has no
    // paths, and its identifier text is empty.
    const uint32_t count = sequence.below(options_.maxPathsPerPoint + 1);
    const size_t pairsOfElements = size_t{txElements(pair)} * rxElements(pair);
    std::vector<GeneratedPath> paths(count);
    for (uint32_t k = 0; k < count; ++k) {
        GeneratedPath& path = paths[k];
        const uint32_t type = pathTypeFor(sequence);
        // Unique within the point, since the type stays below 16: the first path with type 4 gets
        // 20, the second with type 1 gets 33.
        path.pathId = (k + 1) * 16 + type;
        path.sourceId = sequence.below(8);
        path.interactions = interactionsFor(sequence, type);
        // One distance, from 40 up to 2040 m, is shared by the path's element pairs; angles,
        // phases and the random part of the loss differ.
        const double distance = 40 + 2000 * sequence.unit();
        for (size_t e = 0; e < pairsOfElements; ++e) {
            path.elements.push_back(elementValuesFor(sequence, distance, instances(pair)));
        }
    }
    return paths;
}

// The replacement function comes first, so missingPathIdFiles has no effect when it is set.
std::optional<std::string> ResultSetGenerator::pathIdText(size_t pair, uint32_t point) const {
    if (options_.pathIdText) {
        return options_.pathIdText(pair, point);
    }
    if (options_.missingPathIdFiles.count({pair, point}) != 0) {
        return std::nullopt;
    }
    std::string text;
    for (const GeneratedPath& path : pathsAt(pair, point)) {
        text += std::to_string(path.pathId) + ' ' + path.interactions + '\n';
    }
    return text;
}

std::string ResultSetGenerator::pathIdFileName(size_t pair, uint32_t point) const {
    const GeneratedPair& generatedPair = pairs_.at(pair);
    // Monostatic results name the file by the receiver point on both sides.
    const uint32_t txPoint =
        generatedPair.kind == 8 ? point : static_cast<uint32_t>(generatedPair.singlePointIndex);
    // Set ids are cut to 16 bits, as in the path file headers; points are counted from 1. Receiver
    // point 0 of the second standard pair gives "txPt005" and "rxPt001".
    return format("pathids.txSet%03u.txPt%03u.rxSet%03u.rxPt%03u.p2m",
                  generatedPair.txSetId & 0xFFFFu, txPoint + 1, generatedPair.rxSetId & 0xFFFFu,
                  point + 1);
}

std::vector<ResultSetGenerator::PathFileSpan> ResultSetGenerator::pathFileSpans() const {
    std::vector<PathFileSpan> spans;
    for (size_t pair = 0; pair < pairs_.size(); ++pair) {
        const uint32_t points = pairs_[pair].receiverPoints;
        if (points == 0) {
            // The pair still gets a file. The last point is first - 1 wrapped around, so last -
            // first + 1 comes out as 0.
            spans.push_back({pair, 0, 0xFFFFFFFFu});  // an empty range: no receiver points
            continue;
        }
        for (uint32_t first = 0; first < points; first += options_.pointsPerFile) {
            // Last points are inclusive: 6 points in files of 4 give 0-3 and 4-5.
            spans.push_back({pair, first, std::min(points, first + options_.pointsPerFile) - 1});
        }
    }
    return spans;
}

binary::BinaryIndex ResultSetGenerator::index() const {
    binary::BinaryIndex index;
    index.origin.latitude = 39.7392;
    index.origin.longitude = -104.9903;
    index.origin.height = 1600.0;
    for (const GeneratedSet& set : sets_) {
        binary::LocationFileEntry entry;
        entry.fileName = format("set%03u.loc", set.id);
        // -1 marks a role the set does not play; a set used on both sides carries its id in both
        // fields.
        entry.txSetId = set.transmits ? static_cast<int32_t>(set.id) : -1;
        entry.rxSetId = set.receives ? static_cast<int32_t>(set.id) : -1;
        entry.locationSetId = static_cast<int32_t>(set.id);
        entry.typeChar = 's';
        index.locationFiles.push_back(entry);
    }
    index.instanceFiles.push_back("run.inst");
    for (const GeneratedSet& set : sets_) {
        if (set.transmits) {
            index.antennaFiles.push_back({format("set%03u.tx.ant", set.id), "tx", set.id});
        }
        if (set.receives) {
            index.antennaFiles.push_back({format("set%03u.rx.ant", set.id), "rx", set.id});
        }
    }
    // One entry per span in the same order, which forEachFile relies on when it matches names to
    // spans by position.
    for (const PathFileSpan& span : pathFileSpans()) {
        const GeneratedPair& pair = pairs_[span.pair];
        binary::PathFileEntry entry;
        entry.fileName = format("paths.pair%02u.pts%06u-%06u.bin", static_cast<uint32_t>(span.pair),
                                span.firstPoint, span.lastPoint);
        entry.txSetId = static_cast<int32_t>(pair.txSetId);
        entry.rxSetId = static_cast<int32_t>(pair.rxSetId);
        entry.singlePointIndex = pair.singlePointIndex;
        entry.kind = pair.kind;
        entry.typeChar = 's';
        index.pathFiles.push_back(entry);
    }
    return index;
}

PreambleForm ResultSetGenerator::formOf(size_t fileNumber) const {
    switch (options_.forms) {
        case FileForms::Current:
            return PreambleForm::Current;
        case FileForms::Legacy:
            return PreambleForm::Legacy;
        case FileForms::Mixed:
            break;
    }
    // Mixed makes odd numbers legacy, so the index, number 0, stays in the current form.
    return fileNumber % 2 == 1 ? PreambleForm::Legacy : PreambleForm::Current;
}

bool ResultSetGenerator::gzipOf(size_t fileNumber) const {
    switch (options_.compression) {
        case Compression::Plain:
            return false;
        case Compression::Gzip:
            return true;
        case Compression::Mixed:
            break;
    }
    // Mixed compresses numbers 2, 5, 8 and so on. Against the alternating forms this runs through
    // all four combinations of form and compression within six files.
    return fileNumber % 3 == 2;
}

std::vector<uint8_t> ResultSetGenerator::pathFileBytes(const PathFileSpan& span,
                                                       PreambleForm form) const {
    const GeneratedPair& pair = pairs_[span.pair];
    PathResultsDescription file;
    file.form = form;
    file.kindCode = static_cast<uint16_t>(pair.kind);
    file.ident1 = static_cast<uint16_t>(pair.txSetId);
    file.ident2 = static_cast<uint32_t>(pair.singlePointIndex);
    file.ident3 = static_cast<uint16_t>(pair.rxSetId);
    file.firstPoint = span.firstPoint;
    file.lastPoint = span.lastPoint;
    file.txElementCount = txElements(span.pair);
    file.rxElementCount = rxElements(span.pair);
    file.instanceCount = instances(span.pair);
    // For a pair without points the span ends at 0xFFFFFFFF, and the loop below could not finish,
    // since no uint32_t exceeds that value.
    if (pair.receiverPoints != 0) {
        for (uint32_t point = span.firstPoint; point <= span.lastPoint; ++point) {
            std::vector<PathDescription> paths;
            for (GeneratedPath& path : pathsAt(span.pair, point)) {
                // The elements can be moved out because pathsAt returned a fresh vector. The
                // interactions are left behind; they go into the identifier file only.
                paths.push_back({path.pathId, path.sourceId, std::move(path.elements)});
            }
            file.points.push_back(std::move(paths));
        }
    }
    return pathResultsBytes(file);
}

binary::StationaryLocations ResultSetGenerator::locationsOf(const GeneratedSet& generated) const {
    binary::StationaryLocations set(binary::Cartesian);
    set.startPoint = 0;
    // For a set without points the unsigned subtraction wraps to 0xFFFFFFFF, the same mark of an
    // empty range as in pathFileSpans.
    set.stopPoint = generated.points - 1;
    // Uses the generator's count: a count set on a single pair changes its path files, not the
    // location files.
    set.txElementCount = generated.transmits ? options_.txElements : 0;
    set.rxElementCount = generated.receives ? options_.rxElements : 0;
    for (uint32_t k = 0; k < generated.points; ++k) {
        set.locationValues.push_back(1.5 + 0.01 * (k % 100));
        binary::StationaryLocation location(binary::Cartesian);
        location.pointId = static_cast<int32_t>(k + 1);
        location.txElementCount = set.txElementCount;
        location.rxElementCount = set.rxElementCount;
        for (uint16_t j = 0; j < set.txElementCount; ++j) {
            location.txElements.push_back(elementAt(k, j, generated.transmits));
        }
        for (uint16_t j = 0; j < set.rxElementCount; ++j) {
            // Height follows the set, not the element's role: in a set that also transmits, the
            // receiver elements sit at 21.5 m too and coincide with the transmitter elements of
            // equal number.
            location.rxElements.push_back(elementAt(k, j, generated.transmits));
        }
        set.locations.push_back(std::move(location));
    }
    return set;
}

binary::Instances ResultSetGenerator::instanceSet() const {
    binary::Instances set;
    for (uint16_t i = 0; i < options_.instances; ++i) {
        binary::InstanceRecord record;
        record.temperature = 15.0 + 5.0 * i;
        record.pressure = 1013.25 - 10.0 * i;
        record.humidity = 50.0 + i;
        set.instances.push_back(record);
    }
    return set;
}

binary::AntennaData ResultSetGenerator::antennaOf(const binary::AntennaFileEntry& entry) const {
    binary::AntennaData antenna(binary::Cartesian);
    antenna.setId = entry.auxWord;
    antenna.role = entry.auxName == "tx" ? 't' : 'r';
    const std::optional<std::vector<double>>& powers = options_.txInputPowers;
    const bool listed = antenna.role == 't' && powers;
    // A power list sets the number of entries for transmitters. With 2 instances and one listed
    // power the antenna has a single entry; receivers keep one per instance.
    antenna.firstCount = listed ? static_cast<uint32_t>(powers->size()) : options_.instances;
    antenna.secondCount = 1;
    for (uint32_t i = 0; i < antenna.firstCount; ++i) {
        antenna.gainFactor.push_back(1.0);
        antenna.frequency.push_back(2.4e9 + 1e8 * i);
        antenna.levelDb.push_back(0.0);
        antenna.scale.push_back(1.0);
        // Only the list that belongs to the role is filled; the other stays as constructed.
        if (antenna.role == 't') {
            antenna.inputPower.push_back(listed ? (*powers)[i] : 1.0);
        } else {
            antenna.rxPowerFactor.push_back(1.0);
        }
    }
    return antenna;
}

// Binary files in the order formOf and gzipOf number them, then the identifier files.
void ResultSetGenerator::forEachFile(const FileVisitor& visit) const {
    const binary::BinaryIndex index = this->index();
    size_t fileNumber = 0;
    // Numbers are handed out in call order and decide form and compression, so adding or moving a
    // call shifts those of the files after it in the mixed modes. The bytes are built only when
    // the file's turn comes, which avoids holding the whole set at once.
    auto binaryFile = [&](const std::string& name, auto&& bytesFor) {
        const size_t number = fileNumber++;
        visit(name, bytesFor(formOf(number)), gzipOf(number));
    };
    binaryFile("results.bin.idx", [&](PreambleForm form) { return indexBytes(index, form); });
    for (size_t s = 0; s < sets_.size(); ++s) {
        // Entry s of the index describes sets_[s], because index() walks sets_ in order.
        binaryFile(index.locationFiles[s].fileName, [&](PreambleForm form) {
            return stationaryLocationsBytes(locationsOf(sets_[s]), form);
        });
    }
    binaryFile(index.instanceFiles.front(),
               [&](PreambleForm form) { return instancesBytes(instanceSet(), form); });
    for (const binary::AntennaFileEntry& entry : index.antennaFiles) {
        binaryFile(entry.fileName,
                   [&](PreambleForm form) { return antennaBytes(antennaOf(entry), form); });
    }
    const std::vector<PathFileSpan> spans = pathFileSpans();
    for (size_t k = 0; k < spans.size(); ++k) {
        binaryFile(index.pathFiles[k].fileName,
                   [&](PreambleForm form) { return pathFileBytes(spans[k], form); });
    }
    for (size_t pair = 0; pair < pairs_.size(); ++pair) {
        for (uint32_t point = 0; point < pairs_[pair].receiverPoints; ++point) {
            // No value means no file, while an empty text still yields an empty one. These files
            // are passed on uncompressed and take no number.
            if (const std::optional<std::string> text = pathIdText(pair, point)) {
                visit(pathIdFileName(pair, point), std::vector<uint8_t>(text->begin(), text->end()),
                      false);
            }
        }
    }
}

std::set<std::string> ResultSetGenerator::write(const std::string& directory) const {
    std::set<std::string> names;
    forEachFile([&](const std::string& name, const std::vector<uint8_t>& bytes, bool gzip) {
        // An exception here ends the walk; files saved before it remain in the directory.
        saveFile(directory + "/" + name, bytes, gzip);
        names.insert(name);
    });
    return names;
}

std::map<std::string, std::vector<uint8_t>> ResultSetGenerator::files() const {
    std::map<std::string, std::vector<uint8_t>> files;
    forEachFile([&](const std::string& name, const std::vector<uint8_t>& bytes, bool gzip) {
        // Compresses in memory where write() leaves that to saveFile. A name that occurs twice
        // keeps the later bytes.
        files[name] = gzip ? gzipBytes(bytes) : bytes;
    });
    return files;
}

}  // namespace tarvix::writer
