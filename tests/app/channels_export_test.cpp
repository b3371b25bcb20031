// channels.h5 of generated sets against what it stands for: the frequency response summed here
// from the generator's own paths, H(0) against the channel matrix query, the positions against
// paths.h5, and the lines and reasons against those of the HDF5 export.
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <hdf5.h>

#include "app/base/DirectoryReport.h"
#include "app/base/RunMessages.h"
#include "app/base/RunProgress.h"
#include "app/export/ChannelsExport.h"
#include "app/export/Hdf5Export.h"
#include "app/export/ResultSet.h"
#include "support/Hdf5Reading.h"
#include "support/TestFiles.h"
#include "writer/ResultSetGenerator.h"
#include <rayfold/binary/Diagnostics.h>
#include <rayfold/binary/PathDataReader.h>

namespace {

namespace fs = std::filesystem;
using rayfold::ChannelGrid;
using rayfold::test::Hdf5Reader;
using tarvix::writer::Compression;
using tarvix::writer::FileForms;
using tarvix::writer::GeneratedPath;
using tarvix::writer::GeneratorOptions;
using tarvix::writer::ResultSetGenerator;

constexpr double kTwoPi = 6.283185307179586;
// Debian's interpreter, where python3-h5py is installed.
constexpr const char* kPython = "/usr/bin/python3";

// Keeps what an export says, in order of arrival, so that two runs can be compared with ==. A
// reason is joined to its path as "path: why", which is the form the expected strings in the tests
// use.
struct Recorded : rayfold::RunMessages {
    void line(rayfold::MessageKind kind, std::string_view text) override {
        lines.emplace_back(kind, std::string(text));
    }
    void reason(std::string_view path, std::string_view why) override {
        reasons.push_back(std::string(path) + ": " + std::string(why));
    }
    std::vector<std::pair<rayfold::MessageKind, std::string>> lines;
    std::vector<std::string> reasons;
};

struct Exported {
    bool written = false;
    rayfold::DirectoryReport report;
    Recorded messages;
};

// Loads the set afresh from disk, so changes a test made to the files after writing them are seen.
// What loading says goes to a local recorder and is dropped; the report is the caller's and goes
// on to the export.
rayfold::ResultSet loaded(const std::string& directory, rayfold::DirectoryReport& report) {
    rayfold::ResultSet set;
    set.directory = QString::fromStdString(directory);
    Recorded ignored;
    set.loaded = report.loaded = rayfold::loadResultSet(set, ignored, report);
    return set;
}

// The returned messages are those of the export alone, while the report covers loading as well.
// The file lands in the directory itself and replaces the channels.h5 of an earlier call.
Exported exportChannels(const std::string& directory, ChannelGrid grid, unsigned workers) {
    Exported out;
    rayfold::RunProgress progress;
    const rayfold::ResultSet set = loaded(directory, out.report);
    out.written =
        rayfold::exportResultSetChannels(set, grid, out.messages, out.report, progress, workers);
    return out;
}

// Gives the reference the channels export is held to: its lines and reasons, and the positions and
// version in paths.h5. One worker is used whatever the channels export ran with.
Exported exportPaths(const std::string& directory) {
    Exported out;
    rayfold::RunProgress progress;
    const rayfold::ResultSet set = loaded(directory, out.report);
    out.written = rayfold::exportResultSetHdf5(set, out.messages, out.report, progress, 1);
    return out;
}

// The point index counts from 0 and the name from 1: set 1, index 0 and receiver set 2 give
// "txSet001.txPt001.rxSet002".
std::string groupName(const tarvix::writer::GeneratedPair& pair) {
    char name[64];
    std::snprintf(name, sizeof name, "txSet%03u.txPt%03d.rxSet%03u", pair.txSetId,
                  pair.singlePointIndex + 1, pair.rxSetId);
    return name;
}

// H as stored, read through a {r, i} float compound of our own.
std::vector<std::complex<float>> responsesOf(const std::string& file, const std::string& path) {
    const hid_t h5 = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    const hid_t dataset = H5Dopen2(h5, path.c_str(), H5P_DEFAULT);
    const hid_t space = H5Dget_space(dataset);
    const hssize_t count = H5Sget_simple_extent_npoints(space);
    // HDF5 matches compound members by name, so "r" and "i" have to be the names in the file. The
    // offsets 0 and sizeof(float) are the layout of std::complex<float>, which lets H5Dread fill
    // the vector directly.
    const hid_t type = H5Tcreate(H5T_COMPOUND, 2 * sizeof(float));
    H5Tinsert(type, "r", 0, H5T_NATIVE_FLOAT);
    H5Tinsert(type, "i", sizeof(float), H5T_NATIVE_FLOAT);
    std::vector<std::complex<float>> values(count > 0 ? static_cast<size_t>(count) : 0);
    // A failed read returns an empty vector rather than zeros, so that a caller checking the size
    // does not take unread values for responses. A negative count, which is how HDF5 reports an
    // error, ends up here too.
    if (values.empty() ||
        H5Dread(dataset, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0) {
        values.clear();
    }
    H5Tclose(type);
    H5Sclose(space);
    H5Dclose(dataset);
    H5Fclose(h5);
    return values;
}

std::vector<double> realArrayAttribute(const std::string& file, const std::string& object,
                                       const char* name) {
    const hid_t h5 = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    const hid_t attribute = H5Aopen_by_name(h5, object.c_str(), name, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t space = H5Aget_space(attribute);
    // The count is negative on an error; clamped to 0 it gives an empty vector instead of a huge
    // size after the cast.
    std::vector<double> values(
        static_cast<size_t>(std::max<hssize_t>(0, H5Sget_simple_extent_npoints(space))));
    if (!values.empty()) {
        H5Aread(attribute, H5T_NATIVE_DOUBLE, values.data());
    }
    H5Sclose(space);
    H5Aclose(attribute);
    H5Fclose(h5);
    return values;
}

// The definition, summed here: H(f) = sum_n sqrt(P_n / P_in) e^{-j phi_n} e^{-j 2 pi f tau_n}
// over the specular, aggregate PO and diffuse scattering paths; scale gets sum_n |term|.
std::complex<double> directSum(const std::vector<GeneratedPath>& paths, size_t element,
                               size_t instance, double inputPower, double f, double& scale) {
    std::complex<double> sum = 0;
    scale = 0;
    for (const GeneratedPath& path : paths) {
        // The low four bits of the id carry the path type: an id of 18 gives 18 & 15 = 2, which is
        // counted. Paths of other types, and paths without this element pair or instance, add
        // nothing to either sum.
        const uint32_t type = path.pathId & 15u;
        if ((type != 1 && type != 2 && type != 4) || element >= path.elements.size() ||
            instance >= path.elements[element].instances.size()) {
            continue;
        }
        const auto& v = path.elements[element].instances[instance];
        const double magnitude = std::sqrt(v.power / inputPower);
        // Both exponentials become one angle, in radians. With phase 0, f = 1e6 and a delay of
        // 2.5e-7 s the angle is -2 pi * 0.25, a quarter turn back, so the term is -j times the
        // magnitude.
        sum += std::polar(magnitude, -(v.phase + kTwoPi * f * v.timeOfArrival));
        // The sum of magnitudes bounds rounding errors even where paths cancel. A tolerance
        // relative to the sum itself would shrink to nothing there.
        scale += magnitude;
    }
    return sum;
}

// Compares an exported channels.h5 with the generator that wrote the set. expectResponses
// recomputes the values from the generator's paths and also queries the result files;
// expectDescribed reads paths.h5 from the same directory, so exportPaths has to run before it.
// Both take the grid the export was given.
class ChannelsExport : public rayfold::test::TempDirTest {
  protected:
    // Every value of every group against the direct sum (NaN at the points of nanPoints, by
    // pair), and H(0) against the channel matrix query.
    static void expectResponses(const std::string& directory, const ResultSetGenerator& generator,
                                const ChannelGrid& grid,
                                const std::map<size_t, std::set<uint32_t>>& nanPoints = {}) {
        const std::string file = directory + "/channels.h5";
        const Hdf5Reader h5(file);
        const std::vector<double> powers =
            generator.options().txInputPowers.value_or(std::vector<double>{});
        rayfold::DirectoryReport ignored;
        const rayfold::ResultSet set = loaded(directory, ignored);
        for (size_t pair = 0; pair < generator.pairCount(); ++pair) {
            const auto& described = generator.pairs()[pair];
            const std::string group = groupName(described);
            SCOPED_TRACE(group);
            const size_t instances = generator.instances(pair);
            const size_t tx = generator.txElements(pair);
            const size_t rx = generator.rxElements(pair);
            const size_t n = grid.subcarriers;
            const size_t points = described.receiverPoints;
            // The axis order is point, instance, tx element, rx element, subcarrier. The flat
            // index into values further down relies on it, so a change of order has to be made in
            // both places.
            ASSERT_EQ(h5.dims(group + "/H"), (std::vector<hsize_t>{points, instances, tx, rx, n}));
            const std::vector<double> f = h5.reals(group + "/frequencies_hz");
            ASSERT_EQ(f.size(), n);
            for (size_t k = 0; k < n; ++k) {
                // The division n / 2 is an integer one, which puts offset 0 at index n / 2 for
                // even and odd counts. Five subcarriers at 1e6 give -2e6 to 2e6; four at 15e3 give
                // -30e3, -15e3, 0 and 15e3.
                EXPECT_EQ(f[k], (double(k) - double(n / 2)) * grid.spacingHz);
            }
            const std::vector<std::complex<float>> values = responsesOf(file, group + "/H");
            ASSERT_EQ(values.size(), points * instances * tx * rx * n);
            tarvix::binary::PathDataReader reader(
                set.load, int32_t(described.txSetId), int32_t(described.rxSetId),
                described.singlePointIndex, -1, tarvix::binary::discardedDiagnostics());
            const std::set<uint32_t> unknown =
                nanPoints.count(pair) ? nanPoints.at(pair) : std::set<uint32_t>{};
            for (uint32_t p = 0; p < points; ++p) {
                const std::vector<GeneratedPath> paths = generator.pathsAt(pair, p);
                for (size_t i = 0; i < instances; ++i) {
                    // Instances beyond the end of the power list count as 1.0, as do all of them
                    // when no list is set. With the list {2.0} and two instances, the first is
                    // divided by 2.0 and the second by 1.0.
                    const double inputPower = generator.options().txInputPowers
                                                  ? (i < powers.size() ? powers[i] : 1.0)
                                                  : 1.0;
                    // One query per point and instance serves the element loops below: row t
                    // belongs to a tx element, and its columns 2r and 2r + 1 hold the real and
                    // imaginary part for rx element r.
                    tarvix::binary::ResultRows matrix;
                    const bool queried =
                        reader.queryPathData(matrix, tarvix::binary::ResultType::ChannelMatrix, p,
                                             0, 0, static_cast<uint16_t>(i));
                    for (size_t t = 0; t < tx; ++t) {
                        for (size_t r = 0; r < rx; ++r) {
                            // Points at the first subcarrier of this combination. With 2
                            // instances, 2 tx and 2 rx elements and 5 subcarriers, p = 1, i = 0, t
                            // = 1, r = 1 gives ((1 * 2 + 0) * 2 + 1) * 2 + 1 = 11, times 5 is 55.
                            const std::complex<float>* h =
                                &values[(((p * instances + i) * tx + t) * rx + r) * n];
                            // The generator still knows the paths of these points, so they must
                            // leave the loop before the comparison with the direct sum. Both parts
                            // have to be NaN, at each subcarrier.
                            if (unknown.count(p)) {
                                for (size_t k = 0; k < n; ++k) {
                                    EXPECT_TRUE(std::isnan(h[k].real()) && std::isnan(h[k].imag()))
                                        << "point " << p;
                                }
                                continue;
                            }
                            for (size_t k = 0; k < n; ++k) {
                                double scale = 0;
                                const std::complex<double> expected =
                                    directSum(paths, t * rx + r, i, inputPower, f[k], scale);
                                // The bound grows with the magnitudes that were added. The small
                                // constant stands in when no path contributes and scale is 0.
                                EXPECT_LE(std::abs(std::complex<double>(h[k]) - expected),
                                          2e-6 * scale + 1e-30)
                                    << "point " << p << " instance " << i << " tx " << t << " rx "
                                    << r << " subcarrier " << k;
                            }
                            // Asserted here and not right after the query, because a point listed
                            // in nanPoints may fail it and has already been skipped.
                            ASSERT_TRUE(queried) << "point " << p;
                            const std::complex<double> atZero(matrix.row(t)[2 * r],
                                                              matrix.row(t)[2 * r + 1]);
                            // Only scale is wanted from this call; the reference value is the
                            // matrix entry. The bound is ten times tighter than for the
                            // subcarriers above, since at offset 0 the delays add no phase.
                            double scale = 0;
                            directSum(paths, t * rx + r, i, inputPower, 0.0, scale);
                            EXPECT_LE(std::abs(std::complex<double>(h[n / 2]) - atZero),
                                      2e-7 * scale + 1e-30)
                                << "point " << p;
                        }
                    }
                }
            }
        }
    }

    // Attributes, and the positions as paths.h5 has them.
    static void expectDescribed(const std::string& directory, const ResultSetGenerator& generator,
                                const ChannelGrid& grid) {
        const std::string file = directory + "/channels.h5";
        const Hdf5Reader h5(file);
        const Hdf5Reader paths(directory + "/paths.h5");
        EXPECT_EQ(h5.textAttribute("/", "schema"), "rayfold-channels/1");
        // Taken from paths.h5 instead of a literal, so the test does not need touching when the
        // version changes.
        EXPECT_EQ(h5.textAttribute("/", "rayfold_version"),
                  paths.textAttribute("/", "rayfold_version"));
        EXPECT_EQ(h5.textAttribute("/", "index_file"), "results.bin.idx");
        const std::vector<double> powers =
            generator.options().txInputPowers.value_or(std::vector<double>{});
        for (size_t pair = 0; pair < generator.pairCount(); ++pair) {
            const std::string group = groupName(generator.pairs()[pair]);
            SCOPED_TRACE(group);
            EXPECT_EQ(h5.realAttribute(group, "subcarrier_spacing_hz"), grid.spacingHz);
            const std::vector<double> carriers = realArrayAttribute(file, group, "carrier_hz");
            ASSERT_EQ(carriers.size(), generator.instances(pair));
            // The antenna lists as many frequencies as input powers.
            for (size_t i = 0; i < carriers.size(); ++i) {
                // With input powers {2.0} and two instances the carriers are 2.4e9 and NaN.
                // Without a list of powers they are 2.4e9 and 2.5e9.
                if (generator.options().txInputPowers && i >= powers.size()) {
                    EXPECT_TRUE(std::isnan(carriers[i])) << i;
                } else {
                    EXPECT_EQ(carriers[i], 2.4e9 + 1e8 * double(i));
                }
            }
            for (const char* name : {"rx_position", "tx_position"}) {
                const std::vector<double> ours = h5.reals(group + "/" + name);
                const std::vector<double> theirs = paths.reals(group + "/" + name);
                ASSERT_EQ(ours.size(), theirs.size()) << name;
                for (size_t k = 0; k < ours.size(); ++k) {
                    // Positions must agree exactly, not within a tolerance. NaN never equals
                    // itself, so a pair of NaNs is accepted separately.
                    EXPECT_TRUE(ours[k] == theirs[k] ||
                                (std::isnan(ours[k]) && std::isnan(theirs[k])))
                        << name << " " << k;
                }
            }
            EXPECT_EQ(h5.dims(group + "/rx_position"),
                      (std::vector<hsize_t>{generator.pairs()[pair].receiverPoints, 3}));
        }
    }
};

// Runs each case through one export with a single worker, checks that file in full, then exports
// again with four workers and compares. The grid is written as {subcarriers, spacing in Hz}.
TEST_F(ChannelsExport, GeneratedSetsHoldTheirFrequencyResponses) {
    struct Case {
        const char* name;
        FileForms forms;
        Compression compression;
        uint16_t txElements, rxElements, instances;
        uint32_t points, pointsPerFile, maxPaths;
        ChannelGrid grid;
        std::optional<std::vector<double>> inputPowers;  // later instances have none
    } cases[] = {
        // clang-format off
        {"current-plain", FileForms::Current, Compression::Plain, 2, 2, 2, 9, 4, 12, {5, 1e6},
         {{2.0}}},
        {"current-gzip", FileForms::Current, Compression::Gzip, 3, 1, 2, 9, 3, 12, {4, 15e3}, {}},
        {"legacy-plain", FileForms::Legacy, Compression::Plain, 1, 2, 3, 9, 5, 12, {1, 30e3},
         {{0.5, 4.0, 3.0}}},
        {"mixed", FileForms::Mixed, Compression::Mixed, 2, 3, 2, 9, 2, 12, {64, 2.5e5}, {}},
        // A point's responses take more than a chunk: written a combination at a time.
        {"large-points", FileForms::Current, Compression::Gzip, 2, 2, 2, 3, 2, 12, {20000, 15e3},
         {}},
        // Points of thousands of paths: a run is computed in parts as its paths are gathered.
        {"many-paths", FileForms::Current, Compression::Plain, 2, 2, 4, 9, 9, 3000, {4, 1e6}, {}},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorOptions options;
        options.receiverPoints = c.points;
        // In five of the six cases this is below the point count, so a pair's points spread over
        // several files: 9 points at 4 a file make 4, 4 and 1. The many-paths case keeps its 9
        // points together.
        options.pointsPerFile = c.pointsPerFile;
        options.txElements = c.txElements;
        options.rxElements = c.rxElements;
        options.instances = c.instances;
        options.forms = c.forms;
        options.compression = c.compression;
        options.txInputPowers = c.inputPowers;
        options.maxPathsPerPoint = c.maxPaths;
        options.seed = 31;
        // The export still has to call itself complete with this option set, and its values have
        // to be right.
        options.missingPathIdFiles = {{0, 1}, {2, 8}};
        const ResultSetGenerator generator(options);
        const std::string directory = makeDir(c.name);
        generator.write(directory);
        const Exported one = exportChannels(directory, c.grid, 1);
        ASSERT_TRUE(one.written);
        EXPECT_TRUE(one.report.complete());
        EXPECT_EQ(one.report.filesWritten, 1u);
        EXPECT_EQ(one.report.bytesWritten, fs::file_size(directory + "/channels.h5"));
        // Has to come before expectDescribed, which opens paths.h5. It comes after the report
        // checks on the first export, which expect channels.h5 as the one file written.
        ASSERT_TRUE(exportPaths(directory).written);
        expectDescribed(directory, generator, c.grid);
        expectResponses(directory, generator, c.grid);
        // Pairs walked side by side write the same values and say the same.
        const std::vector<std::complex<float>> before =
            responsesOf(directory + "/channels.h5", "txSet001.txPt001.rxSet002/H");
        const Exported many = exportChannels(directory, c.grid, 4);
        ASSERT_TRUE(many.written);
        // The recorders keep order of arrival, so this also requires four workers to report in the
        // same order as one.
        EXPECT_EQ(many.messages.lines, one.messages.lines);
        EXPECT_EQ(many.messages.reasons, one.messages.reasons);
        const std::vector<std::complex<float>> after =
            responsesOf(directory + "/channels.h5", "txSet001.txPt001.rxSet002/H");
        // Must stop the test on a mismatch, because memcmp reads after's length from both buffers.
        // Comparing bytes is stricter than ==: it tells 0 from -0 and lets equal NaN patterns
        // match.
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(std::memcmp(after.data(), before.data(), after.size() * sizeof after[0]), 0);
    }
}

// Points whose file is cut short: the HDF5 export's lines and reasons (which are the CSV
// export's), H NaN at exactly the points those lines name, every other value and pair sound, the
// file written and a reason naming channels.h5 and the pair.
TEST_F(ChannelsExport, DamagedPairKeepsItsSoundPointsAndSaysWhatIsMissing) {
    GeneratorOptions options;
    options.receiverPoints = 9;
    options.pointsPerFile = 4;
    options.maxPathsPerPoint = 12;
    options.seed = 7;
    const ResultSetGenerator generator(options);
    const std::string directory = makeDir("cut");
    generator.write(directory);
    // The second file of the first pair (points 4 to 7) loses the last third of its bytes.
    const auto spans = generator.pathFileSpans();
    const auto entries = generator.index().pathFiles;
    size_t cut = 0;
    // The search has no end check: it relies on 9 points at 4 a file giving the first pair a span
    // that starts at point 4. Changing those options means changing the 4 here and the range 4 to
    // 7 below. The position found in spans is then used in the index's list, so the two must run
    // in the same order.
    while (!(spans[cut].pair == 0 && spans[cut].firstPoint == 4)) {
        ++cut;
    }
    const std::string victim = directory + "/" + entries[cut].fileName;
    // Multiplied before dividing, so the integer result is right to the byte: 3000 bytes become
    // 2000. Points stored early in the file may survive, which is why the test does not fix how
    // many are lost.
    fs::resize_file(victim, fs::file_size(victim) * 2 / 3);

    const ChannelGrid grid{8, 1e6};
    const Exported channels = exportChannels(directory, grid, 2);
    const Exported paths = exportPaths(directory);
    ASSERT_TRUE(channels.written);
    EXPECT_FALSE(channels.report.complete());
    EXPECT_EQ(channels.report.combinationsSkipped, paths.report.combinationsSkipped);
    // The two exports name different files in this one line, so it is taken out of both lists.
    // rfind with position 0 tests for a prefix only.
    auto withoutFileLine = [](std::vector<std::pair<rayfold::MessageKind, std::string>> lines) {
        std::erase_if(lines, [](const auto& line) {
            return line.second.rfind("  Writing HDF5 file: ", 0) == 0;
        });
        return lines;
    };
    EXPECT_EQ(withoutFileLine(channels.messages.lines), withoutFileLine(paths.messages.lines));

    std::set<uint32_t> named;
    for (const auto& [kind, text] : channels.messages.lines) {
        unsigned point = 0;
        // sscanf returns 1 only if the text up to the number matched, so other messages are passed
        // over. The set folds repeated mentions of a point into one, which makes its size the
        // number of points and not of lines.
        if (std::sscanf(text.c_str(), "    Error: Unable to retrieve CIR data for rx point %u",
                        &point) == 1) {
            named.insert(point);
        }
    }
    ASSERT_FALSE(named.empty());
    for (uint32_t p : named) {
        EXPECT_TRUE(p >= 4 && p <= 7) << p;
    }
    const std::string file = directory + "/channels.h5";
    // The channels export should give the same reasons in the same order and then one of its own.
    // The wording follows the count, \"1 receiver point\" but \"2 receiver points\".
    std::vector<std::string> expectedReasons = paths.messages.reasons;
    expectedReasons.push_back(file + ": group txSet001.txPt001.rxSet002: H is NaN at " +
                              std::to_string(named.size()) +
                              (named.size() == 1 ? " receiver point" : " receiver points") +
                              " whose paths cannot be read");
    EXPECT_EQ(channels.messages.reasons, expectedReasons);
    ASSERT_FALSE(channels.report.errors.empty());
    EXPECT_EQ(channels.report.errors.back().file, file);
    EXPECT_EQ(channels.report.errors.size(), paths.report.errors.size() + 1);
    // Pair 0 must be NaN at the named points and right at its others, including those of 4 to 7
    // that could still be read. The remaining pairs are compared in full.
    expectResponses(directory, generator, grid, {{0, named}});
}

// A header claiming more combinations than its lists prove (2,000 x 1,000 elements, no path to
// show them) would make millions of values a point: the pair gets no group, a reason says so and
// the directory fails, and the other pairs are written.
TEST_F(ChannelsExport, PairClaimingMillionsOfCombinationsGetsNoGroup) {
    GeneratorOptions options;
    options.receiverPoints = 3;
    options.pairs = ResultSetGenerator::standardPairs(3);
    // 2000 * 1000 is 2,000,000 combinations; with the 4 subcarriers used below that is 8,000,000
    // values for one point and instance.
    options.pairs[3].txElements = 2000;
    options.pairs[3].rxElements = 1000;
    // Built before options.paths is set, so it answers from its own generated paths and does not
    // call back into the function below. That function holds a reference to it, so plain has to
    // outlive generator.
    const ResultSetGenerator plain(options);
    options.paths = [&plain](size_t pair, uint32_t point) {
        return pair == 3 ? std::vector<GeneratedPath>{} : plain.pathsAt(pair, point);
    };
    const ResultSetGenerator generator(options);
    const std::string directory = makeDir("claims");
    generator.write(directory);
    const Exported run = exportChannels(directory, {4, 1e6}, 2);
    // A pair left out does not stop the file: the export counts as written while the report is
    // incomplete.
    ASSERT_TRUE(run.written);
    EXPECT_FALSE(run.report.complete());
    const std::string file = directory + "/channels.h5";
    ASSERT_FALSE(run.report.errors.empty());
    EXPECT_EQ(run.report.errors.back().file, file);
    // Only the start of the reason is fixed; the text after the colon is free to change. On a
    // mismatch the whole reason is printed.
    EXPECT_EQ(
        run.report.errors.back().reason.rfind("holds no group txSet005.txPt001.rxSet004: ", 0), 0u)
        << run.report.errors.back().reason;
    const Hdf5Reader h5(file);
    EXPECT_FALSE(h5.exists("txSet005.txPt001.rxSet004"));
    for (size_t pair = 0; pair < 3; ++pair) {
        EXPECT_TRUE(h5.exists(groupName(generator.pairs()[pair])));
    }
}

// A file that cannot be created fails the directory with the HDF5 export's line, and leaves
// what is there as it was.
TEST_F(ChannelsExport, FileThatCannotBeWrittenFailsTheDirectory) {
    GeneratorOptions options;
    options.receiverPoints = 3;
    const ResultSetGenerator generator(options);
    const std::string directory = makeDir("blocked");
    generator.write(directory);
    // A directory under the file's name blocks its creation whatever rights the test runs with,
    // which removing write permission would not do for a superuser.
    fs::create_directory(directory + "/channels.h5");
    // Counted after the blocking directory is made, so that a temporary file left behind by the
    // failed export shows up as a difference below.
    const size_t before = std::distance(fs::directory_iterator(directory), {});
    const Exported run = exportChannels(directory, {4, 1e6}, 2);
    EXPECT_FALSE(run.written);
    EXPECT_FALSE(run.report.exported);
    ASSERT_FALSE(run.messages.lines.empty());
    EXPECT_EQ(run.messages.lines.back().second,
              "  Error: Unable to write HDF5 file: " + directory + "/channels.h5");
    ASSERT_EQ(run.report.errors.size(), 1u);
    EXPECT_NE(run.report.errors[0].reason.find("is a directory"), std::string::npos)
        << run.report.errors[0].reason;
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), {}), before);
    EXPECT_TRUE(fs::is_directory(directory + "/channels.h5"));
}

// A missing interpreter and a failing import both give a non-zero status, and the error text is
// discarded. Tests that need h5py skip themselves on false instead of failing.
bool pythonHasH5py() {
    return std::system((std::string(kPython) + " -c 'import h5py' 2>/dev/null").c_str()) == 0;
}

// Standard output of a Python script run in directory; its exit status in status.
std::string runPython(const std::string& directory, const std::string& script,
                      const std::string& argument, int& status) {
    const std::string file = directory + "/script.py";
    std::FILE* out = std::fopen(file.c_str(), "w");
    std::fputs(script.c_str(), out);
    std::fclose(out);
    // The script runs with directory as its working directory, so relative paths in it resolve
    // there. The quotes keep blanks in a path from splitting it into several words.
    const std::string command =
        "cd '" + directory + "' && " + kPython + " script.py '" + argument + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string text;
    char buffer[4096];
    // Reads until the script closes its output; with no pipe the loop is not entered. The script's
    // error output is not captured and goes where the test's own does.
    for (size_t got; pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        text.append(buffer, got);
    }
    // pclose returns the wait status, not the bare exit code: an exit with 1 typically shows as
    // 256. Zero still means success, and that is what the callers test for; -1 marks a command
    // that could not be started.
    status = pipe ? ::pclose(pipe) : -1;
    return text;
}

// The README's example of channels.h5 runs on an exported set.
TEST_F(ChannelsExport, ReadmeExampleRuns) {
    if (!pythonHasH5py()) {
        GTEST_SKIP() << kPython << " has no h5py";
    }
    std::ifstream readme(RAYFOLD_SOURCE_DIR "/README.md");
    std::vector<std::string> blocks;
    bool inside = false;
    for (std::string line; std::getline(readme, line);) {
        // A block opens only at a line that is exactly the python fence and closes at a bare one.
        // The fences themselves are not kept, and other text between blocks is ignored.
        if (!inside && line == "```python") {
            inside = true;
            blocks.emplace_back();
        } else if (inside && line == "```") {
            inside = false;
        } else if (inside) {
            blocks.back() += line + "\n";
        }
    }
    std::erase_if(blocks, [](const std::string& block) {
        return block.find("channels.h5") == std::string::npos;
    });
    // Exactly one example may mention channels.h5. A second one in the README fails here, since
    // the expected output below belongs to a single script.
    ASSERT_EQ(blocks.size(), 1u);
    GeneratorOptions options;
    options.receiverPoints = 3;
    const std::string results = makeDir("results");
    ResultSetGenerator(options).write(results);
    // Four subcarriers at 30e3 have offsets of -60, -30, 0 and 30 kHz. Added to the first carrier,
    // 2.4e9, they give the 2.39994e9 to 2.40003e9 expected in the output.
    ASSERT_TRUE(exportChannels(results, {4, 30e3}, 1).written);
    int status = 0;
    const std::string out = runPython(dir_, blocks.front(), "", status);
    EXPECT_EQ(status, 0) << out;
    // The carrier of instance 1 plus the offsets, then |H| of the first combination.
    EXPECT_EQ(out.rfind("[2.39994e+09 2.39997e+09 2.40000e+09 2.40003e+09]", 0), 0u) << out;
}

// h5py, as users read the file, sees H as complex64 and the values stored.
TEST_F(ChannelsExport, H5pyReadsResponsesAsComplex) {
    if (!pythonHasH5py()) {
        GTEST_SKIP() << kPython << " has no h5py";
    }
    GeneratorOptions options;
    options.receiverPoints = 4;
    const ResultSetGenerator generator(options);
    const std::string directory = makeDir("h5py");
    generator.write(directory);
    ASSERT_TRUE(exportChannels(directory, {3, 1e6}, 1).written);
    const std::string file = directory + "/channels.h5";
    // h5py turns a compound of members \"r\" and \"i\" into a complex type, so the printed dtype
    // depends on those names. Seventeen significant digits are enough to tell any two doubles
    // apart, so equal text means equal values.
    const std::string script =
        "import h5py, sys\n"
        "h = h5py.File(sys.argv[1], 'r')['txSet001.txPt001.rxSet002/H']\n"
        "v = h[2, 1, 0, 1, 2]\n"
        "print(h.dtype, h.shape, '%.17g %.17g' % (v.real, v.imag))\n";
    int status = 0;
    const std::string out = runPython(dir_, script, file, status);
    ASSERT_EQ(status, 0) << out;
    // The same element as h[2, 1, 0, 1, 2] in the script, flattened over the shape (4, 2, 2, 2,
    // 3): ((2 * 2 + 1) * 2 + 0) * 2 + 1 = 21, times 3 plus 2 is 65.
    const std::complex<float> stored =
        responsesOf(file, "txSet001.txPt001.rxSet002/H")[(((2 * 2 + 1) * 2 + 0) * 2 + 1) * 3 + 2];
    char expected[128];
    std::snprintf(expected, sizeof expected, "complex64 (4, 2, 2, 2, 3) %.17g %.17g\n",
                  double(stored.real()), double(stored.imag()));
    EXPECT_EQ(out, expected);
}

}  // namespace
