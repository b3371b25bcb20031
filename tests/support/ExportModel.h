/*
 * Predicts the console lines and CSV files of an export by walking the generator's model.
 * ExportModel::expected visits the path file entries in index order, and for each of them goes
 * through the pair's receiver points and their combinations of transmitter element, receiver
 * element and instance. All steps append to one ExpectedExport, so the order of the calls is the
 * order of the expected output. The free functions format numbers and path types and read back the
 * CSV files of a directory for comparison.
 */
#pragma once

// What rayfold must print and write for a generated results directory, worked out from the
// generator's model with an independent formatter (snprintf), never from rayfold's output.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "writer/ResultSetGenerator.h"

namespace rayfold::test {

using tarvix::writer::GeneratedPath;
using tarvix::writer::ResultSetGenerator;

using IdEntries = std::vector<std::pair<uint32_t, std::string>>;

// NaN is handled first because C libraries may print it as nan or -nan. The pattern must take one
// double, and text beyond 63 characters would be cut.
inline std::string printfNumber(const char* pattern, double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// Twelve significant digits with trailing zeros dropped: 0.25 stays 0.25 and 0.000001 becomes
// 1e-06.
inline std::string csvNumber(double value) {
    return printfNumber("%.12g", value);
}

// The low four bits of the identifier select the name, so the index cannot leave the 16 entries.
// Identifier 17 is 0x11, which gives 1 and therefore specular.
inline std::string typeName(uint32_t pathId) {
    static const char* const kNames[16] = {"unknown",
                                           "specular",
                                           "aggregate_PO",
                                           "display",
                                           "diffuse_scattering",
                                           "time_bin",
                                           "arrival_angle_bin",
                                           "departure_angle_bin",
                                           "unknown",
                                           "unknown",
                                           "unknown",
                                           "unknown",
                                           "unknown",
                                           "unknown",
                                           "unknown",
                                           "unknown"};
    return kNames[pathId & 15u];
}

// Lets through specular, display and diffuse_scattering by the same four bits that typeName uses.
// Identifier 20 is 0x14, gives 4 and is exported; 18 gives 2 and is not.
inline bool isExported(uint32_t pathId) {
    const uint32_t type = pathId & 15u;
    return type == 1 || type == 3 || type == 4;
}

// Binary mode keeps line endings as stored, so texts compare byte for byte. A file that cannot be
// opened reads as an empty string.
inline std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Every *.csv file of a directory with its bytes.
inline std::map<std::string, std::string> csvFilesIn(const std::string& directory) {
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::directory_iterator(directory)) {
        if (item.is_regular_file() && item.path().extension() == ".csv") {
            // The key is the directory as passed, joined with the file name. It equals a key made
            // by csvPath when both were given the same spelling of the directory, without a
            // trailing slash.
            files[item.path().string()] = readText(item.path().string());
        }
    }
    return files;
}

// Result of one walk by ExportModel. Lines accumulate in out, while files has one entry per path,
// so writing the same CSV path twice leaves two lines but a single file.
struct ExpectedExport {
    std::string out;                           // the directory's lines after "Loaded ..."
    std::map<std::string, std::string> files;  // absolute path -> bytes
    bool allWritten = true;
    bool skipped = false;  // an error line skipped a combination or a point: exit status 1
};

// Holds a reference to the generator, which must therefore outlive the model. The index and the
// spans are copied at construction. Both are indexed by the same k, so spans_[k] has to describe
// index_.pathFiles[k].
class ExportModel {
  public:
    ExportModel(const ResultSetGenerator& generator, std::string directory)
        : generator_(generator),
          directory_(std::move(directory)),
          index_(generator.index()),
          spans_(generator.pathFileSpans()) {}

    // The identifier entries the export keeps for a point; by default those of the model's
    // paths that the queries return. Tests that write their own ".p2m" text set their own.
    std::function<std::optional<IdEntries>(size_t pair, uint32_t point)> idEntries;

    ExpectedExport expected() const {
        ExpectedExport result;
        // The walk goes by path file, not by pair. A pair whose points are split over two files is
        // exported in full twice, and its lines appear twice in out.
        for (size_t k = 0; k < spans_.size(); ++k) {
            result.out += "  Processing binary paths file: " + index_.pathFiles[k].fileName + "\n";
            exportPair(spans_[k].pair, result);
        }
        return result;
    }

    // Bytes of the CSV file of a combination that has records.
    static std::string csvText(const std::vector<GeneratedPath>& kept, const IdEntries& entries,
                               size_t element, uint16_t instance) {
        std::string text =
            "#PathID,Interactions,PathType,Power(dBmW),Phase(deg),ToA(s),AoAPhi(deg),"
            "AoATheta(deg),AoDPhi(deg),AoDTheta(deg)\n";
        // 180 divided by pi, as the model keeps phases and angles in radians.
        const double toDegrees = 57.29577951308232;
        for (size_t k = 0; k < kept.size(); ++k) {
            const GeneratedPath& path = kept[k];
            const auto& angles = path.elements.at(element);
            const auto& values = angles.instances.at(instance);
            // Entries belong to paths by position, so a non-empty list must be as long as kept;
            // combination checks this before calling. With an empty list the Interactions column
            // is blank but its comma stays.
            text += std::to_string(path.pathId) + "," + (entries.empty() ? "" : entries[k].second) +
                    "," + typeName(path.pathId) + "," +
                    csvNumber(10 * std::log10(values.power) + 30) + "," +
                    csvNumber(values.phase * toDegrees) + "," + csvNumber(values.timeOfArrival) +
                    "," + csvNumber(angles.aoaPhi * toDegrees) + "," +
                    csvNumber(angles.aoaTheta * toDegrees) + "," +
                    csvNumber(angles.aodPhi * toDegrees) + "," +
                    csvNumber(angles.aodTheta * toDegrees) + "\n";
        }
        return text;
    }

    // Three is a minimum width: 7 becomes 007, while 1234 stays 1234.
    static std::string zeroPadded(uint32_t value) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%03u", value);
        return buffer;
    }

    std::string csvPath(size_t pair, uint32_t point, uint16_t e, uint16_t f, uint16_t i) const {
        const auto& generatedPair = generator_.pairs()[pair];
        // Set identifiers appear as they are, cut to their low 16 bits, so 65538 gives 002. The
        // other numbers count from zero in the model and from one in the name: point 0 becomes
        // rxPt001. A single point index of -1 wraps to 0 and gives txPt000.
        return directory_ + "/cir.txSet" + zeroPadded(generatedPair.txSetId & 0xFFFFu) + ".txPt" +
               zeroPadded(static_cast<uint32_t>(generatedPair.singlePointIndex) + 1) + ".rxSet" +
               zeroPadded(generatedPair.rxSetId & 0xFFFFu) + ".rxPt" + zeroPadded(point + 1) +
               ".txEl" + zeroPadded(e + 1u) + ".rxEl" + zeroPadded(f + 1u) + ".inst" +
               zeroPadded(i + 1u) + ".csv";
    }

  private:
    // Binary files are numbered index, locations, instances, antennas, path files.
    size_t pathFileNumber(size_t k) const {
        // The leading 1 accounts for the index, which has number 0. With 2 location files, 1
        // instances file and 2 antenna files, the first path file is number 6.
        return 1 + index_.locationFiles.size() + index_.instanceFiles.size() +
               index_.antennaFiles.size() + k;
    }
    bool legacy(size_t fileNumber) const {
        return generator_.formOf(fileNumber) == tarvix::writer::PreambleForm::Legacy;
    }

    // The path file entries a reader over the pair keeps, in index order.
    std::vector<size_t> cachedFiles(size_t pair) const {
        const auto& generatedPair = generator_.pairs()[pair];
        std::vector<size_t> files;
        for (size_t k = 0; k < index_.pathFiles.size(); ++k) {
            const auto& entry = index_.pathFiles[k];
            // Both set identifiers must match for any kind. The single point index counts for kind
            // 1 alone, so for other kinds files with different single points are kept together.
            if (entry.txSetId == static_cast<int32_t>(generatedPair.txSetId) &&
                entry.rxSetId == static_cast<int32_t>(generatedPair.rxSetId) &&
                (generatedPair.kind != 1 ||
                 entry.singlePointIndex == generatedPair.singlePointIndex)) {
                files.push_back(k);
            }
        }
        return files;
    }

    // The readers announce every legacy location and path file they read.
    std::string buildLines(size_t pair) const {
        const auto& generatedPair = generator_.pairs()[pair];
        std::string lines;
        const int32_t tx = static_cast<int32_t>(generatedPair.txSetId);
        const int32_t rx = static_cast<int32_t>(generatedPair.rxSetId);
        // Location file of the pair's single-point side. Later matches replace earlier ones, and
        // if there is none no extra line is added below.
        std::optional<size_t> singleSide;
        for (size_t s = 0; s < index_.locationFiles.size(); ++s) {
            const auto& entry = index_.locationFiles[s];
            if ((generatedPair.kind == 1 && entry.txSetId == tx && entry.locationSetId == tx) ||
                (generatedPair.kind == 9 && entry.rxSetId == rx && entry.locationSetId == rx)) {
                singleSide = s;
            }
        }
        for (size_t s = 0; s < index_.locationFiles.size(); ++s) {
            const auto& entry = index_.locationFiles[s];
            // Kind 1 selects the location files of the receiver set, other kinds those of the
            // transmitter set. The single-point side is announced again beside each selected file:
            // three legacy files with a legacy single-point side give six lines.
            if (generatedPair.kind == 1 ? entry.rxSetId == rx : entry.txSetId == tx) {
                lines += legacy(1 + s) ? "Legacy stationary locations file...\n" : "";
                if (singleSide && legacy(1 + *singleSide)) {
                    lines += "Legacy stationary locations file...\n";
                }
            }
        }
        for (size_t k : cachedFiles(pair)) {
            lines += legacy(pathFileNumber(k)) ? "Legacy paths file...\n" : "";
        }
        return lines;
    }

    // The order is fixed: lines from building the reader, the header line for point 0, then for
    // each point its warning, its header line and the lines of its combinations.
    void exportPair(size_t pair, ExpectedExport& result) const {
        const auto& generatedPair = generator_.pairs()[pair];
        result.out += buildLines(pair);
        const std::vector<size_t> files = cachedFiles(pair);
        // Counts come from the header of the file holding point 0, read once per file.
        std::map<size_t, bool> headerRead;
        auto readHeader = [&](uint32_t point) {
            for (size_t k : files) {
                // A file is marked as read when a point first falls inside its span, whether
                // legacy or not, so its line appears at most once here. This comes on top of the
                // line buildLines has already added for the same file.
                if (spans_[k].firstPoint <= point && point <= spans_[k].lastPoint &&
                    !headerRead[k]) {
                    headerRead[k] = true;
                    result.out += legacy(pathFileNumber(k)) ? "Legacy paths file...\n" : "";
                }
            }
        };
        readHeader(0);
        const uint16_t nTx = generator_.txElements(pair);
        const uint16_t nRx = generator_.rxElements(pair);
        const uint16_t nInst = generator_.instances(pair);
        for (uint32_t p = 0; p < generatedPair.receiverPoints; ++p) {
            std::optional<IdEntries> entries = entriesOf(pair, p);
            // No value means there is no identifier file, which calls for the warning; an empty
            // list does not. The empty list put in afterwards lets the point still be exported,
            // with blank interactions.
            if (!entries) {
                result.out += "    Warning: Path ids file " + directory_ + "/" +
                              generator_.pathIdFileName(pair, p) +
                              " does not exist or could not be opened. No path interaction "
                              "strings will be exported.\n";
                entries.emplace();
            }
            // With no elements or no instances nothing is queried, so no header is read for the
            // point. Starting the product in size_t matters because three 16-bit counts can exceed
            // the range of int.
            if (size_t{nTx} * nRx * nInst != 0) {
                readHeader(p);
            }
            std::vector<GeneratedPath> kept;
            // The same filter and path order are used in entriesOf, so position k means the same
            // path in both lists.
            for (GeneratedPath& path : generator_.pathsAt(pair, p)) {
                if (isExported(path.pathId)) {
                    kept.push_back(std::move(path));
                }
            }
            exportPoint(pair, p, kept, *entries, result);
        }
    }

    void exportPoint(size_t pair, uint32_t p, const std::vector<GeneratedPath>& kept,
                     const IdEntries& entries, ExpectedExport& result) const {
        const uint16_t nTx = generator_.txElements(pair);
        const uint16_t nRx = generator_.rxElements(pair);
        const uint16_t nInst = generator_.instances(pair);
        // Instances run fastest, then receiver elements, then transmitter elements; the expected
        // lines follow this order.
        for (uint16_t e = 0; e < nTx; ++e) {
            for (uint16_t f = 0; f < nRx; ++f) {
                for (uint16_t i = 0; i < nInst; ++i) {
                    if (!combination(pair, p, e, f, i, kept, entries, result)) {
                        // Leaves all three loops, so the rest of the point is skipped and the
                        // caller goes on with the next point.
                        return;
                    }
                }
            }
        }
    }

    std::optional<IdEntries> entriesOf(size_t pair, uint32_t point) const {
        // A function set by the test replaces the generator's text altogether, and may return no
        // value to stand for an absent identifier file.
        if (idEntries) {
            return idEntries(pair, point);
        }
        if (!generator_.pathIdText(pair, point)) {
            return std::nullopt;
        }
        IdEntries entries;
        for (const GeneratedPath& path : generator_.pathsAt(pair, point)) {
            if (isExported(path.pathId)) {
                entries.emplace_back(path.pathId, path.interactions);
            }
        }
        return entries;
    }

    // False when the point's other combinations are skipped: a path count that differs is a
    // fact of the point, said once.
    bool combination(size_t pair, uint32_t p, uint16_t e, uint16_t f, uint16_t i,
                     const std::vector<GeneratedPath>& kept, const IdEntries& entries,
                     ExpectedExport& result) const {
        // An empty list passes because it means there are no interaction strings to compare, not
        // that zero paths were expected.
        if (!entries.empty() && entries.size() != kept.size()) {
            result.out += "    Error: CIR data size (" + std::to_string(kept.size()) +
                          " paths) does not match interaction strings size (" +
                          std::to_string(entries.size()) + " paths); exiting.\n";
            result.skipped = true;
            return false;
        }
        // Receiver elements run fastest in the stored pairs: with 4 of them, e = 1 and f = 2 give
        // 1 * 4 + 2 = 6.
        const size_t element = size_t{e} * generator_.rxElements(pair) + f;
        // The first bad path decides the message, and its identifier is checked before its power.
        // Returning true gives up this combination alone, so a wrong identifier is reported again
        // for the point's other combinations, while a NaN power concerns one element pair and
        // instance.
        for (size_t k = 0; k < kept.size(); ++k) {
            const double id = kept[k].pathId;
            if (!entries.empty() && entries[k].first != kept[k].pathId) {
                // The %g pattern keeps six significant digits, so identifier 1234567 is printed as
                // 1.23457e+06.
                result.out += "    Error: Mismatched path ids: " + printfNumber("%g", id) +
                              " (CIR) - " + printfNumber("%g", id) + " (angles) - " +
                              std::to_string(entries[k].first) + " (interactions); exiting.\n";
                result.skipped = true;
                return true;
            }
            const double power = kept[k].elements.at(element).instances.at(i).power;
            if (std::isnan(power)) {
                result.out += "    Error: Mismatched power: nan (CIR) - nan (angles); exiting.\n";
                result.skipped = true;
                return true;
            }
        }
        // A point without exported paths gives no line and no file, and does not count as skipped.
        if (kept.empty()) {
            return true;
        }
        const std::string path = csvPath(pair, p, e, f, i);
        result.out += "    Writing CSV file: " + path + "\n";
        result.files[path] = csvText(kept, entries, element, i);
        return true;
    }

    const ResultSetGenerator& generator_;
    std::string directory_;
    tarvix::binary::BinaryIndex index_;
    std::vector<ResultSetGenerator::PathFileSpan> spans_;
};

}  // namespace rayfold::test
