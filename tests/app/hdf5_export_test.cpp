// rayfold --format hdf5 against the CSV export of the same directories: paths.h5 read back must
// hold exactly the CSV files' combinations and rows, and print the same warnings and errors.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include "support/ExportModel.h"
#include "support/Hdf5Reading.h"
#include "support/RunRayfold.h"
#include "support/TestFiles.h"
#include "writer/ResultSetGenerator.h"

namespace {

namespace fs = std::filesystem;
using rayfold::test::csvFilesIn;
using rayfold::test::csvNumber;
using rayfold::test::ExportModel;
using rayfold::test::Hdf5Reader;
using rayfold::test::runRayfold;
using rayfold::test::typeName;
using tarvix::writer::Compression;
using tarvix::writer::FileForms;
using tarvix::writer::GeneratorOptions;
using tarvix::writer::ResultSetGenerator;

// Files are compared as whole text, so this has to match the CSV export's first line byte for
// byte, and its last seven columns have to stay in step with the list of real-valued datasets read
// in csvFilesFromHdf5.
const char kHeader[] =
    "#PathID,Interactions,PathType,Power(dBmW),Phase(deg),ToA(s),AoAPhi(deg),AoATheta(deg),"
    "AoDPhi(deg),AoDTheta(deg)\n";

// Probes for a fixed list of pair names instead of listing the file's contents. If the generator
// gains a pair, its name has to be added here, or expectSameAsCsv will find that pair's CSV files
// without a counterpart.
std::vector<std::string> groupsOf(const std::string& file) {
    std::vector<std::string> names;
    Hdf5Reader h5(file);
    for (const char* const name : {"txSet001.txPt001.rxSet002", "txSet001.txPt005.rxSet002",
                                   "txSet003.txPt001.rxSet003", "txSet005.txPt001.rxSet004"}) {
        if (h5.exists(name)) {
            names.push_back(name);
        }
    }
    return names;
}

// What the CSV export would have written, rebuilt from paths.h5 with snprintf's %.12g.
std::map<std::string, std::string> csvFilesFromHdf5(const std::string& directory,
                                                    const std::vector<std::string>& groups) {
    const Hdf5Reader h5(directory + "/paths.h5");
    std::map<std::string, std::string> files;
    for (const std::string& g : groups) {
        // Reads one integer dataset of the current group. The first six have one entry per
        // combination and are indexed by c; path_id, path_type and interaction have one entry per
        // row.
        const auto column = [&](const char* name) { return h5.integers(g + "/" + name); };
        const auto rxPoint = column("rx_point"), txElement = column("tx_element"),
                   rxElement = column("rx_element"), instance = column("instance"),
                   firstRow = column("first_row"), rowCount = column("row_count");
        const auto pathId = column("path_id"), pathType = column("path_type"),
                   interaction = column("interaction");
        const std::vector<std::string> table = h5.strings(g + "/interaction_strings");
        // One vector per real column, in the order of the header's last seven fields, because the
        // row loop below appends them in exactly this order.
        std::vector<std::vector<double>> reals;
        for (const char* name : {"power_dbm", "phase_deg", "toa_s", "aoa_phi_deg", "aoa_theta_deg",
                                 "aod_phi_deg", "aod_theta_deg"}) {
            reals.push_back(h5.reals(g + "/" + name));
        }
        for (size_t c = 0; c < rxPoint.size(); ++c) {
            // Combinations have no stored file name, so it is put together again from the group
            // name and the four id columns. The directory is part of the key so that it can equal
            // the keys from csvFilesIn.
            const std::string name = directory + "/cir." + g + ".rxPt" +
                                     ExportModel::zeroPadded(rxPoint[c]) + ".txEl" +
                                     ExportModel::zeroPadded(txElement[c]) + ".rxEl" +
                                     ExportModel::zeroPadded(rxElement[c]) + ".inst" +
                                     ExportModel::zeroPadded(instance[c]) + ".csv";
            std::string text = kHeader;
            // Each combination owns the rows from first_row up to, but not including, first_row +
            // row_count: 5 and 3 give rows 5, 6 and 7. A count of 0 leaves a text with just the
            // header.
            for (int64_t row = firstRow[c]; row < firstRow[c] + rowCount[c]; ++row) {
                // The low four bits of a path id carry its type, so the separate path_type column
                // has to repeat them: 4294967281 is 0xFFFFFFF1 and gives 1.
                EXPECT_EQ(pathType[row], pathId[row] & 15);
                text += std::to_string(pathId[row]);
                text += ',';
                // A negative index means the row has no interaction text and the field stays
                // empty; other values index the group's string table, where at() throws if the
                // index is past its end.
                text += interaction[row] < 0 ? std::string() : table.at(interaction[row]);
                text += ',';
                // Ids are read as 64-bit integers, so those above 2^31 print as positive numbers
                // in the line's first field; typeName takes the 32-bit form.
                text += typeName(static_cast<uint32_t>(pathId[row]));
                for (const std::vector<double>& values : reals) {
                    text += ',';
                    text += csvNumber(values.at(row));
                }
                text += '\n';
            }
            // emplace keeps the first entry, so without this check a combination stored twice
            // would vanish in the map and the comparison could still pass.
            EXPECT_TRUE(files.emplace(name, text).second) << "twice: " << name;
        }
    }
    return files;
}

// The indented lines (warnings, errors, reader notes) under each heading line that starts with
// `heading`, leaving out the lines that name a written CSV file.
std::vector<std::string> blocksUnder(const std::string& out, const std::string& heading) {
    // Every heading opens a block, even if nothing follows it, so block k belongs to the k-th
    // heading and callers can match blocks to index entries by position. Indented lines before the
    // first heading are dropped, and less indented lines neither join nor close a block.
    std::vector<std::string> blocks;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // rfind with position 0 can match nowhere but at the start of the line, which makes it a
        // prefix test.
        if (line.rfind(heading, 0) == 0) {
            blocks.emplace_back();
        } else if (!blocks.empty() && line.rfind("    ", 0) == 0 &&
                   line.rfind("    Writing CSV file: ", 0) != 0) {
            blocks.back() += line + "\n";
        }
    }
    return blocks;
}

// Fixture with the comparison shared by the tests that check a whole directory. Its ASSERT lines
// leave just the helper, so a calling test carries on after such a failure.
class Hdf5Export : public rayfold::test::TempDirTest {
  protected:
    // Both exports of one directory; the HDF5 file must agree with the CSV files, and both end
    // with status (1 when combinations were skipped with an error line).
    void expectSameAsCsv(const std::string& directory, const tarvix::binary::BinaryIndex& index,
                         int status = 0) {
        // Both runs work in the same directory without an output folder, so the CSV files and
        // paths.h5 end up next to the inputs and can be compared there.
        const rayfold::test::Outcome csv = runRayfold({directory});
        const rayfold::test::Outcome hdf5 = runRayfold({"--format", "hdf5", directory});
        ASSERT_EQ(csv.status, status) << csv.out;
        EXPECT_EQ(hdf5.status, status) << hdf5.out;
        const auto csvFiles = csvFilesIn(directory);
        // Two empty maps would compare equal, so an export that wrote nothing must not get as far
        // as the comparison.
        ASSERT_FALSE(csvFiles.empty());
        // Compares file names and full contents at once. It has to come before the run with one
        // worker, which writes the same paths.h5 again.
        EXPECT_EQ(csvFilesFromHdf5(directory, groupsOf(directory + "/paths.h5")), csvFiles);
        // Pairs walked side by side say and write what one worker does.
        const rayfold::test::Outcome sequential =
            runRayfold({"--format", "hdf5", "-j", "1", directory});
        // Output is compared as a whole, so the order of the lines may not depend on which worker
        // finishes first.
        EXPECT_EQ(sequential.status, hdf5.status);
        EXPECT_EQ(sequential.out, hdf5.out);
        EXPECT_EQ(sequential.err, hdf5.err);
        EXPECT_EQ(csvFilesFromHdf5(directory, groupsOf(directory + "/paths.h5")), csvFiles);

        // The CSV export repeats a pair for every path file that lists it; the HDF5 export
        // speaks of each pair once, with what the first of those said.
        const std::vector<std::string> csvBlocks =
            blocksUnder(csv.out, "  Processing binary paths file: ");
        // The loop below uses k for both lists, which requires one heading per index entry, in
        // index order.
        ASSERT_EQ(csvBlocks.size(), index.pathFiles.size());
        std::vector<std::string> firstOfEachPair;
        std::set<std::tuple<int32_t, int32_t, int32_t>> seen;
        for (size_t k = 0; k < index.pathFiles.size(); ++k) {
            const auto& entry = index.pathFiles[k];
            // insert reports true the first time a pair's three ids turn up. If entries 0, 1 and 2
            // belong to one pair, block 0 is kept and blocks 1 and 2 are passed over.
            if (seen.insert({entry.txSetId, entry.rxSetId, entry.singlePointIndex}).second) {
                firstOfEachPair.push_back(csvBlocks[k]);
            }
        }
        EXPECT_EQ(blocksUnder(hdf5.out, "  Processing pair: "), firstOfEachPair);
        // The directory is printed in this output too, so a test directory with "CSV" in its name
        // would fail here.
        EXPECT_EQ(hdf5.out.find("CSV"), std::string::npos);
        EXPECT_NE(hdf5.out.find("  Writing HDF5 file: " + directory + "/paths.h5\n"),
                  std::string::npos);
    }
};

TEST_F(Hdf5Export, GeneratedSetsHoldWhatTheCsvFilesHold) {
    // Where the two element counts differ, as with 3 and 1, swapped tx_element and rx_element
    // columns would produce wrong file names and be noticed.
    struct Case {
        const char* name;
        FileForms forms;
        Compression compression;
        uint16_t txElements, rxElements, instances;
        uint32_t pointsPerFile;  // below the point count: each pair spans several path files
    } cases[] = {
        {"current-plain", FileForms::Current, Compression::Plain, 2, 2, 2, 4},
        {"current-gzip", FileForms::Current, Compression::Gzip, 3, 1, 2, 3},
        {"legacy-plain", FileForms::Legacy, Compression::Plain, 1, 2, 3, 5},
        {"legacy-gzip", FileForms::Legacy, Compression::Gzip, 2, 2, 1, 2},
        {"mixed", FileForms::Mixed, Compression::Mixed, 2, 3, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorOptions options;
        // Nine is a multiple of 3 but not of 4, 5 or 2, so the cases cover both even and uneven
        // splits of the points over path files.
        options.receiverPoints = 9;
        options.pointsPerFile = c.pointsPerFile;
        options.txElements = c.txElements;
        options.rxElements = c.rxElements;
        options.instances = c.instances;
        options.forms = c.forms;
        options.compression = c.compression;
        options.seed = 29;
        // Each entry is a pair and a receiver point, both counted from 0: {0, 1} is the first
        // pair's rxPt002. Missing files of this kind cause warnings, not errors, so status 0 is
        // still expected.
        options.missingPathIdFiles = {{0, 1}, {2, 8}, {3, 0}};
        const ResultSetGenerator generator(options);
        const std::string directory = makeDir(c.name);
        generator.write(directory);
        expectSameAsCsv(directory, generator.index());
    }
}

TEST_F(Hdf5Export, ShippedSampleHoldsWhatTheCsvFilesHold) {
    const std::string directory = makeDir("sample");
    // Works on a copy because the exports write into the directory they read.
    fs::copy(RAYFOLD_SOURCE_DIR "/examples/sample", directory);
    // Nothing is generated here. The generator just supplies the index, so sampleOptions has to
    // describe the shipped files, or the number of blocks will not match.
    const ResultSetGenerator generator(ResultSetGenerator::sampleOptions());
    expectSameAsCsv(directory, generator.index());
}

// Combinations the CSV export skips with an error line are absent from paths.h5 too.
TEST_F(Hdf5Export, CombinationsSkippedWithAnErrorAreAbsent) {
    GeneratorOptions options;
    options.receiverPoints = 5;
    options.seed = 3;
    // Supplies the normal text to the hook below, which holds it by reference, so it has to
    // outlive the writing of the altered set.
    const ResultSetGenerator plain(options);
    options.pathIdText = [&plain](size_t pair, uint32_t point) -> std::optional<std::string> {
        // One entry too many: every combination of the point fails its count check.
        if (pair == 0 && point == 2) {
            // The added id fits in 32 bits and ends in type 1, so the line is well formed and it
            // is the number of entries that is wrong.
            return plain.pathIdText(pair, point).value_or("") + "\n4294967281 Tx-X-Rx\n";
        }
        return plain.pathIdText(pair, point);
    };
    const ResultSetGenerator generator(options);
    const std::string directory = makeDir("mismatch");
    generator.write(directory);
    // Status 1 goes together with a written paths.h5 here: the other combinations are still
    // exported and compared.
    expectSameAsCsv(directory, generator.index(), 1);
    // The helper keeps its output to itself, so another run is needed to see that status 1 came
    // from the count check.
    const rayfold::test::Outcome again = runRayfold({"--format", "hdf5", directory});
    EXPECT_NE(again.out.find("does not match interaction strings size"), std::string::npos);
    const std::vector<int64_t> points =
        Hdf5Reader(directory + "/paths.h5").integers("txSet001.txPt001.rxSet002/rx_point");
    // rx_point counts from 1 while the hook counts from 0, so the altered point 2 is stored as 3.
    // Its neighbour, 2, must still have all eight of its combinations.
    EXPECT_EQ(std::count(points.begin(), points.end(), 3), 0);
    EXPECT_EQ(std::count(points.begin(), points.end(), 2), 8);
}

TEST_F(Hdf5Export, PositionsComeFromTheLocationFiles) {
    GeneratorOptions options;
    options.receiverPoints = 302;  // the generator starts a new row of points at 300
    // With 100 points per file the 302 points do not fit in one path file, so the positions have
    // to be right across file borders as well.
    options.pointsPerFile = 100;
    const ResultSetGenerator generator(options);
    const std::string directory = makeDir("positions");
    generator.write(directory);
    ASSERT_EQ(runRayfold({"--format", "hdf5", directory}).status, 0);
    const Hdf5Reader h5(directory + "/paths.h5");
    const std::vector<double> rx = h5.reals("txSet001.txPt001.rxSet002/rx_position");
    // Positions are stored flat, x, y and z for each point, and the reads below rely on this size.
    ASSERT_EQ(rx.size(), 302u * 3);
    // Both ends and the change of row: k = 299 gives x 2990 and y 0, k = 300 gives x 0 and y 10.
    // The integer division k / 300 is intended, and the values are exact in a double, so EXPECT_EQ
    // is enough.
    for (uint32_t k : {0u, 1u, 299u, 300u, 301u}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rx[3 * k], 10.0 * (k % 300));
        EXPECT_EQ(rx[3 * k + 1], 10.0 * (k / 300));
        EXPECT_EQ(rx[3 * k + 2], 1.5);
    }
    EXPECT_EQ(h5.reals("txSet001.txPt001.rxSet002/tx_position"),
              (std::vector<double>{0.0, 0.0, 21.5}));
    // A monostatic pair has no single transmitter point.
    for (double value : h5.reals("txSet003.txPt001.rxSet003/tx_position")) {
        // NaN compares unequal even to itself, so an equality check could not be used.
        EXPECT_TRUE(std::isnan(value));
    }
}

// With an output folder, quiet and a summary: paths.h5 goes to OUT/NAME and nothing into the
// results directory; quiet keeps the warnings under their pair; the summary counts pairs (not
// index entries), the one file and its bytes.
TEST_F(Hdf5Export, OutputFolderQuietAndSummary) {
    GeneratorOptions options;
    options.receiverPoints = 6;
    options.pointsPerFile = 2;
    options.missingPathIdFiles = {{0, 1}, {2, 4}, {3, 0}};
    const ResultSetGenerator generator(options);
    const std::string directory = makeDir("runs/r1");
    generator.write(directory);
    std::set<std::tuple<int32_t, int32_t, int32_t>> pairs;
    for (const auto& entry : generator.index().pathFiles) {
        pairs.insert({entry.txSetId, entry.rxSetId, entry.singlePointIndex});
    }
    // If every pair had a single index entry, the summary's pair count could not be told apart
    // from a count of entries.
    ASSERT_GT(generator.index().pathFiles.size(), pairs.size());
    // Counted before the run, so that the same count afterwards shows that nothing was added to
    // the results directory.
    const size_t inputs = std::distance(fs::directory_iterator(directory), {});

    const std::string out = path("out");
    const std::string summary = path("s.json");
    const rayfold::test::Outcome run =
        runRayfold({"-q", "--format", "hdf5", "-o", out, "--summary", summary, directory});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::string file = out + "/r1/paths.h5";
    EXPECT_EQ(groupsOf(file).size(), pairs.size());
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), {}), inputs);
    // Exactly one entry also rules out a temporary file left beside paths.h5.
    EXPECT_EQ(std::distance(fs::directory_iterator(out + "/r1"), {}), 1);

    EXPECT_EQ(run.out.find("Writing HDF5 file"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Processing binary paths file"), std::string::npos);
    // Heading and warning are searched as one string, so the warning must directly follow its own
    // pair. The missing file is the {0, 1} entry above, and its path is expected in canonical
    // form.
    const std::string missing =
        "  Processing pair: txSet001.txPt001.rxSet002\n"
        "    Warning: Path ids file " +
        fs::canonical(directory).string() +
        "/pathids.txSet001.txPt001.rxSet002.rxPt002.p2m does not exist";
    EXPECT_NE(run.out.find(missing), std::string::npos) << run.out;

    const std::string text = rayfold::test::readText(summary);
    // One directory was passed, so its counts are in element 0. Unparsable text or an absent key
    // reads as 0 or an empty string and fails the checks below.
    const QJsonObject counts = QJsonDocument::fromJson(QByteArray::fromStdString(text))
                                   .object()["directories"][0]
                                   .toObject();
    EXPECT_EQ(counts["pairs"].toInt(), static_cast<int>(pairs.size())) << text;
    // One warning for each of the three missing path id files.
    EXPECT_EQ(counts["warnings"].toInt(), 3);
    EXPECT_EQ(counts["filesWritten"].toInt(), 1);
    EXPECT_EQ(counts["bytesWritten"].toDouble(), static_cast<double>(fs::file_size(file)));
    EXPECT_EQ(counts["output"].toString().toStdString(), out + "/r1");
}

// Every dataset of every group of a paths.h5, each as its values in file order, under
// "GROUP/NAME": integers, reals, or the interaction strings.
std::map<std::string, std::vector<std::string>> datasetsOf(const std::string& file,
                                                           const std::vector<std::string>& groups) {
    const Hdf5Reader h5(file);
    std::map<std::string, std::vector<std::string>> out;
    const auto asText = [](const auto& values) {
        std::vector<std::string> text;
        for (const auto& value : values) {
            std::ostringstream one;
            one.precision(17);
            one << value;
            text.push_back(one.str());
        }
        return text;
    };
    for (const std::string& g : groups) {
        for (const char* name : {"path_id", "path_type", "interaction", "rx_point", "tx_element",
                                 "rx_element", "instance", "first_row", "row_count"}) {
            out[g + "/" + name] = asText(h5.integers(g + "/" + name));
        }
        for (const char* name : {"power_dbm", "phase_deg", "toa_s", "aoa_phi_deg", "aoa_theta_deg",
                                 "aod_phi_deg", "aod_theta_deg", "rx_position", "tx_position"}) {
            out[g + "/" + name] = asText(h5.reals(g + "/" + name));
        }
        out[g + "/interaction_strings"] = h5.strings(g + "/interaction_strings");
        for (const char* name : {"tx_set_id", "rx_set_id", "tx_point", "kind", "tx_elements",
                                 "rx_elements", "instances", "receiver_points"}) {
            out[g + "/@" + name] = {std::to_string(h5.integerAttribute(g, name))};
        }
    }
    return out;
}

// A summary's counts and errors: its seconds aside, and the bytes of paths.h5, whose chunks lie in
// another order after a run on several threads.
QJsonObject summaryCounts(const std::string& file) {
    QJsonObject summary =
        QJsonDocument::fromJson(QByteArray::fromStdString(rayfold::test::readText(file))).object();
    for (const char* part : {"directories", "totals"}) {
        const QJsonValue value = summary[part];
        QJsonArray objects = value.isArray() ? value.toArray() : QJsonArray{value};
        for (QJsonValueRef entry : objects) {
            QJsonObject object = entry.toObject();
            object.remove("seconds");
            object.remove("bytesWritten");
            entry = object;
        }
        summary[part] = objects;
    }
    return summary;
}

// A pair of thousands of points is walked in ranges on several readers at once: what is said
// and what paths.h5 holds, in every dataset and in the same order, are those of one worker,
// whether a range starts at a path file's first point or inside a file, plain or gzip, and with
// warnings and errors inside the ranges.
TEST_F(Hdf5Export, PairWalkedInRangesWritesWhatOneWorkerWrites) {
    struct Case {
        const char* name;
        FileForms forms;
        Compression compression;
        uint32_t pointsPerFile;
    } cases[] = {
        {"plain-one-file", FileForms::Current, Compression::Plain, 5000},
        {"gzip-files", FileForms::Current, Compression::Gzip, 1100},
        {"mixed-files", FileForms::Mixed, Compression::Mixed, 1700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorOptions options;
        options.pairs = {{1, 1, 2, 0, 5000, {}, {}, {}},
                         {8, 3, 3, 0, 4200, {}, {}, {}},
                         {1, 1, 2, 4, 30, {}, {}, {}}};
        options.pointsPerFile = c.pointsPerFile;
        options.rxElements = 1;
        options.forms = c.forms;
        options.compression = c.compression;
        options.seed = 41;
        options.missingPathIdFiles = {{0, 0}, {0, 1999}, {0, 4999}, {1, 3001}};
        const ResultSetGenerator plain(options);
        options.pathIdText = [&plain](size_t pair, uint32_t point) -> std::optional<std::string> {
            // One entry too many: an error line for each of the point's combinations.
            if ((pair == 0 && (point == 257 || point == 3333)) || (pair == 1 && point == 10)) {
                return plain.pathIdText(pair, point).value_or("") + "\n4294967281 Tx-X-Rx\n";
            }
            return plain.pathIdText(pair, point);
        };
        const ResultSetGenerator generator(options);
        const std::string directory = makeDir(c.name);
        generator.write(directory);
        const std::string file = directory + "/paths.h5";

        const rayfold::test::Outcome one =
            runRayfold({"--format", "hdf5", "-j", "1", "--summary", path("one.json"), directory});
        ASSERT_EQ(one.status, 1) << one.err;
        const auto expected = datasetsOf(file, groupsOf(file));
        ASSERT_EQ(expected.size(), 3u * 27);
        ASSERT_EQ(expected.at("txSet001.txPt001.rxSet002/rx_position").size(), 3u * 5000);
        const rayfold::test::Outcome many =
            runRayfold({"--format", "hdf5", "-j", "8", "--summary", path("many.json"), directory});
        EXPECT_EQ(many.status, one.status);
        EXPECT_EQ(many.out, one.out);
        EXPECT_EQ(many.err, one.err);
        EXPECT_EQ(datasetsOf(file, groupsOf(file)), expected);
        EXPECT_EQ(summaryCounts(path("many.json")), summaryCounts(path("one.json")));
    }
}

}  // namespace

namespace {

// A pair whose files cannot be read fails the directory: no paths.h5, no temporary file.
TEST_F(Hdf5Export, DirectoryThatFailsLeavesNoFile) {
    GeneratorOptions options;
    options.receiverPoints = 4;
    const ResultSetGenerator generator(options);
    const std::string directory = makeDir("broken");
    generator.write(directory);
    // Removing the last file in the index makes the failure come late, when earlier pairs have
    // already been handled.
    const std::string lastFile = generator.index().pathFiles.back().fileName;
    ASSERT_TRUE(fs::remove(directory + "/" + lastFile));
    std::set<std::string> before;
    // Listed after the removal, so the two listings may differ only by what the run itself leaves
    // behind, whatever its name.
    for (const auto& item : fs::directory_iterator(directory)) {
        before.insert(item.path().filename().string());
    }
    const rayfold::test::Outcome run = runRayfold({"--format", "hdf5", directory});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("  Processing pair: txSet005.txPt001.rxSet004\n"
                           "  Error: Unable to write HDF5 file for: " +
                           directory + "\n"),
              std::string::npos)
        << run.out;
    std::set<std::string> after;
    for (const auto& item : fs::directory_iterator(directory)) {
        after.insert(item.path().filename().string());
    }
    EXPECT_EQ(after, before);
}

}  // namespace

namespace {

// A full disk: the results directory is copied into a small file system of its own, which
// needs a mount namespace (root); skipped where there is none.
TEST_F(Hdf5Export, FullDiskLeavesNoFileAndFailsTheDirectory) {
    GeneratorOptions options;
    options.receiverPoints = 400;
    options.maxPathsPerPoint = 20;
    const ResultSetGenerator generator(options);
    const std::string source = makeDir("source");
    generator.write(source);
    uintmax_t pages = 64;  // room for a few chunks of paths.h5, not for all of them
    for (const auto& item : fs::directory_iterator(source)) {
        // Rounds each input up to whole 4 KiB pages: 5000 bytes take 2. Together with the 64 spare
        // pages, 256 KiB, this becomes the size in KiB given to mount.
        pages += (item.file_size() + 4095) / 4096;
    }
    const std::string directory = makeDir("full");
    QProcess process;
    // Arguments after the script become $0, $1 and $2: the executable, the mount point and the
    // source. The mount disappears with the process, so leftovers have to be listed inside the
    // script, and the exit status is saved first because the listing would replace it.
    process.start(QStringLiteral("unshare"),
                  {QStringLiteral("-m"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                   QStringLiteral("mount -t tmpfs -o size=%1k tmpfs \"$1\" || exit 99; "
                                  "cp -r \"$2\"/. \"$1\" || exit 98; "
                                  "\"$0\" --format hdf5 \"$1\"; status=$?; "
                                  "echo \"left:\" $(ls -a \"$1\" | grep h5); exit $status")
                       .arg(pages * 4),
                   QStringLiteral(RAYFOLD_EXECUTABLE), QString::fromStdString(directory),
                   QString::fromStdString(source)});
    ASSERT_TRUE(process.waitForFinished(120000));
    const std::string out = process.readAllStandardOutput().toStdString();
    // The script's own codes for a failed copy and a failed mount, in which case rayfold was not
    // run.
    if (process.exitCode() == 98 || process.exitCode() == 99) {
        GTEST_SKIP() << "no small file system to fill: "
                     << process.readAllStandardError().toStdString();
    }
    EXPECT_EQ(process.exitCode(), 1) << out;
    // A failed write names the file itself, in addition to the line for the directory that an
    // unreadable input also causes.
    EXPECT_NE(out.find("  Error: Unable to write HDF5 file: " + directory + "/paths.h5\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  Error: Unable to write HDF5 file for: " + directory + "\n"),
              std::string::npos);
    // A line break right after the colon means grep found no name containing h5, hidden ones
    // included.
    EXPECT_NE(out.find("left:\n"), std::string::npos) << out;
}

}  // namespace
