// rayfold --format stats: stats.csv against hand-calculated statistics of a small set, against
// itself on other worker counts, and what a damaged pair leaves in it and in the summary.
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "support/ExportModel.h"
#include "support/RunRayfold.h"
#include "support/TestFiles.h"
#include "writer/ResultSetGenerator.h"

namespace {

namespace fs = std::filesystem;
using rayfold::test::runRayfold;
using tarvix::writer::GeneratedPair;
using tarvix::writer::GeneratedPath;
using tarvix::writer::GeneratorOptions;
using tarvix::writer::PathElementValues;
using tarvix::writer::ResultSetGenerator;

const char kHeader[] =
    "pair,rx_point,tx_element,rx_element,instance,x_m,y_m,z_m,paths,power_dbm,path_gain_db,"
    "strongest_power_dbm,strongest_toa_s,first_toa_s,mean_delay_s,delay_spread_s,asa_deg,asd_deg,"
    "zsa_deg,zsd_deg,k_factor_db,los";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');) {
        fields.push_back(field);
    }
    return fields;
}

// A field as expected: its text exactly, or a number to 1e-11 relative (the file keeps 12 digits).
using Field = std::variant<std::string, double>;

void expectRow(const std::string& line, const std::vector<Field>& expected) {
    SCOPED_TRACE(line);
    const std::vector<std::string> fields = fieldsOf(line);
    ASSERT_EQ(fields.size(), expected.size());
    for (size_t k = 0; k < fields.size(); ++k) {
        SCOPED_TRACE(fieldsOf(kHeader)[k]);
        if (const auto* text = std::get_if<std::string>(&expected[k])) {
            EXPECT_EQ(fields[k], *text);
        } else {
            const double value = std::get<double>(expected[k]);
            EXPECT_NEAR(std::stod(fields[k]), value, std::abs(value) * 1e-11);
        }
    }
}

double dbm(double watts) {
    return 10 * std::log10(watts) + 30;
}
double db(double ratio) {
    return 10 * std::log10(ratio);
}
double degrees(double radians) {
    return radians * 180 / std::numbers::pi;
}
double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

GeneratedPath path(uint32_t id, const std::string& interactions, double aoaPhiDeg,
                   std::vector<tarvix::writer::PathInstanceValues> instances) {
    GeneratedPath made;
    made.pathId = id;
    made.sourceId = 3;
    made.interactions = interactions;
    PathElementValues angles;
    angles.aoaPhi = radians(aoaPhiDeg);
    angles.aoaTheta = radians(90);
    angles.aodPhi = radians(10);
    angles.aodTheta = radians(80);
    angles.instances = std::move(instances);
    made.elements = {angles};
    return made;
}

// One pair, 1 x 1 elements, two instances of which only the first has an input power (0.5 W).
// Point 0: two paths 10 ns apart at arrival azimuths +-30 degrees, equal in instance 0 and
// 2:1 in instance 1, one of them direct; point 1: one specular path and an aggregate one the
// export leaves out; points 2 and 3: no paths, the ".p2m" file of 2 missing, of 3 empty.
GeneratorOptions handSet() {
    GeneratorOptions options;
    GeneratedPair pair;
    pair.receiverPoints = 4;
    options.pairs = {pair};
    options.txElements = 1;
    options.rxElements = 1;
    options.instances = 2;
    options.txInputPowers = std::vector<double>{0.5};
    options.paths = [](size_t, uint32_t point) -> std::vector<GeneratedPath> {
        if (point == 0) {
            return {path(17, "Tx-R-Rx", 30, {{1e-9, 0.1, 100e-9}, {2e-9, 0.1, 100e-9}}),
                    path(35, "Tx-Rx", -30, {{1e-9, 0.2, 110e-9}, {1e-9, 0.2, 110e-9}})};
        }
        if (point == 1) {
            return {path(18, "Tx-PO-Rx", 0, {{1e-6, 0, 50e-9}, {1e-6, 0, 50e-9}}),
                    path(33, "Tx-R-R-Rx", 5, {{1e-10, 0, 200e-9}, {1e-10, 0, 200e-9}})};
        }
        return {};
    };
    options.pathIdText = [](size_t, uint32_t point) -> std::optional<std::string> {
        switch (point) {
            case 0:
                return "17 Tx-R-Rx\n35 Tx-Rx\n";
            case 1:
                return "18 Tx-PO-Rx\n33 Tx-R-R-Rx\n";
            case 2:
                return std::nullopt;
            default:
                return "";
        }
    };
    return options;
}

class StatsExport : public rayfold::test::TempDirTest {};

TEST_F(StatsExport, RowsAreTheHandCalculatedStatistics) {
    const std::string directory = makeDir("hand");
    ResultSetGenerator(handSet()).write(directory);
    const rayfold::test::Outcome run = runRayfold({"--format", "stats", directory});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("  Writing stats file: " + directory + "/stats.csv\n"),
              std::string::npos);
    const std::vector<std::string> lines =
        linesOf(rayfold::test::readText(directory + "/stats.csv"));
    ASSERT_EQ(lines.size(), 1u + 4 * 2);
    EXPECT_EQ(lines[0], kHeader);

    const std::string pair = "txSet001.txPt001.rxSet002";
    const std::string nan = "nan";
    const double thirty = radians(30);
    // Instance 1: powers 2:1, mean delay 310/3 ns, spread sqrt((2 (10/3)^2 + (20/3)^2) / 3) ns;
    // |2 e^{j30} + e^{-j30}| = sqrt(7).
    expectRow(lines[1], {pair,
                         "1",
                         "1",
                         "1",
                         "1",
                         "0",
                         "0",
                         "1.5",
                         "2",
                         dbm(2e-9),
                         db(4e-9),
                         dbm(1e-9),
                         100e-9,
                         100e-9,
                         105e-9,
                         5e-9,
                         degrees(std::sqrt(-2 * std::log(std::cos(thirty)))),
                         "0",
                         "0",
                         "0",
                         "0",
                         "1"});
    expectRow(lines[2], {pair,
                         "1",
                         "1",
                         "1",
                         "2",
                         "0",
                         "0",
                         "1.5",
                         "2",
                         dbm(3e-9),
                         nan,
                         dbm(2e-9),
                         100e-9,
                         100e-9,
                         310e-9 / 3,
                         std::sqrt(200.0 / 9) * 1e-9,
                         degrees(std::sqrt(-2 * std::log(std::sqrt(7.0) / 3))),
                         "0",
                         "0",
                         "0",
                         db(2),
                         "1"});
    // One path: no spread, K infinite; the aggregate path is not among the selected.
    for (const auto& [line, gain] : {std::pair{lines[3], Field(db(2e-10))}, {lines[4], nan}}) {
        expectRow(line, {pair,  "2",   "1",    "1",    line == lines[3] ? "1" : "2",
                         "10",  "0",   "1.5",  "1",    -70.0,
                         gain,  -70.0, 200e-9, 200e-9, 200e-9,
                         "0",   "0",   "0",    "0",    "0",
                         "inf", "0"});
    }
    // No path: P = 0 (G = 0 where there is an input power); the line of sight is unknown
    // without the ".p2m" file.
    for (const auto& [point, x, los] : {std::tuple{"3", "20", "-1"}, {"4", "30", "0"}}) {
        for (const auto& [instance, gain] : {std::pair{"1", "-inf"}, {"2", "nan"}}) {
            const size_t row = 1 + 2 * (std::stoul(point) - 1) + (instance[0] - '1');
            expectRow(lines[row],
                      {pair, point, "1", "1", instance, x,   "0", "1.5", "0", "-inf", gain,
                       nan,  nan,   nan, nan, nan,      nan, nan, nan,   nan, nan,    los});
        }
    }
}

// Every combination of every point has its row, the same bytes on any number of workers, into an
// output folder, with a large pair walked in ranges on several readers (empty combinations
// passing through the ranges' held rows), points without ".p2m" files and points skipped with
// an error inside the ranges.
TEST_F(StatsExport, EveryCombinationOnceWhateverTheWorkers) {
    GeneratorOptions options;
    options.pairs = {{1, 1, 2, 0, 5000, {}, {}, {}}, {8, 3, 3, 0, 300, {}, {}, {}}};
    options.pointsPerFile = 5000;
    options.rxElements = 1;
    options.seed = 41;
    options.missingPathIdFiles = {{0, 0}, {0, 1999}, {0, 4999}, {1, 30}};
    const ResultSetGenerator plain(options);
    options.pathIdText = [&plain](size_t pair, uint32_t point) -> std::optional<std::string> {
        if (pair == 0 && (point == 257 || point == 3333)) {
            return plain.pathIdText(pair, point).value_or("") + "\n4294967281 Tx-X-Rx\n";
        }
        return plain.pathIdText(pair, point);
    };
    const ResultSetGenerator generator(options);
    const std::string directory = makeDir("set");
    generator.write(directory);
    const rayfold::test::Outcome one = runRayfold({"--format", "stats", "-j", "1", directory});
    ASSERT_EQ(one.status, 1) << one.err;
    const std::string rows = rayfold::test::readText(directory + "/stats.csv");
    const rayfold::test::Outcome many =
        runRayfold({"--format", "stats", "-j", "8", "-o", path("out"), directory});
    EXPECT_EQ(many.status, 1);
    EXPECT_EQ(many.err, one.err);
    EXPECT_EQ(rayfold::test::readText(path("out/set/stats.csv")), rows);
    const rayfold::test::Outcome quiet = runRayfold({"--format", "stats", "-q", directory});
    EXPECT_EQ(quiet.out.find("Writing stats file"), std::string::npos);
    EXPECT_NE(quiet.out.find("    Error: "), std::string::npos);

    std::map<std::string, size_t> perPair;
    std::map<std::string, size_t> losOfMissing;  // the points without ".p2m": -1 alone
    size_t empty = 0;
    for (const std::string& line : linesOf(rows)) {
        const std::vector<std::string> fields = fieldsOf(line);
        ++perPair[fields[0]];
        empty += fields[8] == "0" ? 1 : 0;
        if (fields[0] == "txSet001.txPt001.rxSet002" &&
            (fields[1] == "1" || fields[1] == "2000" || fields[1] == "5000")) {
            ++losOfMissing[fields[21]];
        }
    }
    EXPECT_GT(empty, 0u);
    EXPECT_EQ(losOfMissing, (std::map<std::string, size_t>{{"-1", 3 * 4}}));
    // 2 x 1 elements and 2 instances; the two points skipped with an error have no rows.
    EXPECT_EQ(perPair, (std::map<std::string, size_t>{{"pair", 1},
                                                      {"txSet001.txPt001.rxSet002", 4998 * 4},
                                                      {"txSet003.txPt001.rxSet003", 300 * 4}}));
}

QJsonObject summaryOf(const std::string& file) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(rayfold::test::readText(file)))
        .object()["directories"]
        .toArray()
        .at(0)
        .toObject();
}

// The error lines a run printed, in order.
std::vector<std::string> errorLines(const std::string& out) {
    std::vector<std::string> errors;
    for (const std::string& line : linesOf(out)) {
        if (line.find("Error: ") != std::string::npos) {
            errors.push_back(line);
        }
    }
    return errors;
}

// A point whose ".p2m" file lists a path too many: the export's error lines, exit 1, and no rows
// for that point alone.
TEST_F(StatsExport, PointSkippedWithAnErrorHasNoRows) {
    GeneratorOptions options;
    options.receiverPoints = 5;
    options.seed = 3;
    const ResultSetGenerator plain(options);
    options.pathIdText = [&plain](size_t pair, uint32_t point) -> std::optional<std::string> {
        if (pair == 0 && point == 2) {
            return plain.pathIdText(pair, point).value_or("") + "\n4294967281 Tx-X-Rx\n";
        }
        return plain.pathIdText(pair, point);
    };
    const std::string directory = makeDir("mismatch");
    ResultSetGenerator(options).write(directory);
    // The HDF5 form says what the CSV export says of each pair once.
    const rayfold::test::Outcome hdf5 = runRayfold({"--format", "hdf5", directory});
    const rayfold::test::Outcome stats = runRayfold({"--format", "stats", directory});
    ASSERT_EQ(hdf5.status, 1);
    EXPECT_EQ(stats.status, 1);
    ASSERT_FALSE(errorLines(hdf5.out).empty());
    EXPECT_EQ(errorLines(stats.out), errorLines(hdf5.out));
    EXPECT_EQ(stats.err, hdf5.err);

    std::map<std::string, size_t> rowsOfPoint;
    for (const std::string& line : linesOf(rayfold::test::readText(directory + "/stats.csv"))) {
        const std::vector<std::string> fields = fieldsOf(line);
        if (fields[0] == "txSet001.txPt001.rxSet002") {
            ++rowsOfPoint[fields[1]];
        }
    }
    EXPECT_EQ(rowsOfPoint, (std::map<std::string, size_t>{{"1", 8}, {"2", 8}, {"4", 8}, {"5", 8}}));
}

// A pair whose path file is missing: the CSV export's lines for it, exit 1, stats.csv still
// written with the other pairs' rows, and the summary naming the pair it lacks.
TEST_F(StatsExport, PairThatCannotBeReadIsNamedAndTheOthersWritten) {
    GeneratorOptions options;
    options.receiverPoints = 4;
    const ResultSetGenerator generator(options);
    const std::string directory = makeDir("broken");
    generator.write(directory);
    const std::string lastFile = directory + "/" + generator.index().pathFiles.back().fileName;
    ASSERT_TRUE(fs::remove(lastFile));
    const rayfold::test::Outcome csv = runRayfold({directory});
    const std::string summary = path("s.json");
    const rayfold::test::Outcome run =
        runRayfold({"--format", "stats", "-j", "4", "--summary", summary, directory});
    EXPECT_EQ(run.status, 1);
    const std::string missing = "txSet005.txPt001.rxSet004";
    EXPECT_NE(
        run.out.find("  Processing pair: " + missing +
                     "\n  Error: No rows in stats file "
                     "for pair: " +
                     missing + "\n  Error: Unable to write stats file for: " + directory + "\n"),
        std::string::npos)
        << run.out;
    // The CSV export's reason, then the file's.
    EXPECT_EQ(run.err, csv.err + "rayfold: " + directory + "/stats.csv: holds no rows of pair " +
                           missing + "\n");

    std::map<std::string, size_t> rows;
    for (const std::string& line : linesOf(rayfold::test::readText(directory + "/stats.csv"))) {
        ++rows[fieldsOf(line).front()];
    }
    EXPECT_EQ(rows, (std::map<std::string, size_t>{{"pair", 1},
                                                   {"txSet001.txPt001.rxSet002", 32},
                                                   {"txSet001.txPt005.rxSet002", 32},
                                                   {"txSet003.txPt001.rxSet003", 32}}));
    const QJsonObject report = summaryOf(summary);
    EXPECT_FALSE(report["exported"].toBool());
    EXPECT_EQ(report["pairs"].toInt(), 3);
    EXPECT_EQ(report["filesWritten"].toInt(), 1);
    const QJsonArray errors = report["errors"].toArray();
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0].toObject()["file"].toString().toStdString(), lastFile);
    EXPECT_EQ(errors[1].toObject()["file"].toString().toStdString(), directory + "/stats.csv");
    EXPECT_EQ(errors[1].toObject()["reason"].toString().toStdString(),
              "holds no rows of pair " + missing);
}

}  // namespace

namespace {

// A directory where stats.csv goes: the file cannot be written, nothing is left behind, and the
// directory fails with the reason.
TEST_F(StatsExport, FileThatCannotBeWrittenFailsTheDirectory) {
    const std::string directory = makeDir("blocked");
    ResultSetGenerator(handSet()).write(directory);
    fs::create_directory(directory + "/stats.csv");
    std::set<std::string> before;
    for (const auto& item : fs::directory_iterator(directory)) {
        before.insert(item.path().filename().string());
    }
    const rayfold::test::Outcome run = runRayfold({"--format", "stats", directory});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("  Error: Unable to write stats file: " + directory + "/stats.csv\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("rayfold: " + directory + "/stats.csv: "), std::string::npos);
    std::set<std::string> after;
    for (const auto& item : fs::directory_iterator(directory)) {
        after.insert(item.path().filename().string());
    }
    EXPECT_EQ(after, before);
    EXPECT_TRUE(fs::is_empty(directory + "/stats.csv"));
}

}  // namespace
