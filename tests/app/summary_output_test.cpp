// The options a script uses: quiet, a summary and an output folder, on generated sets.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/ExportModel.h"
#include "support/RunRayfold.h"
#include "support/TestFiles.h"
#include "writer/ResultSetGenerator.h"

namespace {

namespace fs = std::filesystem;
using rayfold::test::csvFilesIn;
using rayfold::test::ExportModel;
using rayfold::test::Outcome;
using rayfold::test::readText;
using rayfold::test::runRayfold;
using tarvix::writer::GeneratorOptions;
using tarvix::writer::ResultSetGenerator;

// Receiver points per generated pair. generated() puts them in one path file, and the summary's
// receiverPoints is expected to be the pair count times this.
constexpr uint32_t kPoints = 5;

// Each pair in one path file, so that every file is written once.
ResultSetGenerator generated(uint64_t seed, std::set<std::pair<size_t, uint32_t>> missing = {}) {
    GeneratorOptions options;
    options.receiverPoints = kPoints;
    options.pointsPerFile = kPoints;
    options.txElements = 2;
    options.rxElements = 1;
    options.instances = 2;
    options.seed = seed;
    // Each element names a pair and the receiver point whose path ids file is left out: {{1, 2}}
    // leaves out that of point 2 in pair 1, and a run warns of it. The default, an empty set,
    // leaves out none.
    options.missingPathIdFiles = std::move(missing);
    return ResultSetGenerator(options);
}

// Name, size and modification time of every entry below a folder.
using Snapshot = std::map<std::string, std::tuple<bool, uintmax_t, fs::file_time_type>>;

// Keys are full paths, so two snapshots of one folder are equal only if no entry below it was
// added, removed, resized or touched in between. The folder itself has no entry, and file contents
// are not read.
Snapshot snapshotOf(const std::string& folder) {
    Snapshot entries;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        const bool file = item.is_regular_file();
        // What file_size gives for a directory is up to the implementation, so 0 is stored for it;
        // the bool keeps a directory apart from an empty file.
        entries[item.path().string()] = {file, file ? item.file_size() : 0, item.last_write_time()};
    }
    return entries;
}

// Directories get 0555, not 0444: without the search bit neither this walk nor a run could open
// what lies below them. The iterator does not yield the folder itself, hence the separate last
// call. An unprivileged process can then neither change the files nor create new ones beside them.
void makeReadOnly(const std::string& folder) {
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        ::chmod(item.path().c_str(), item.is_directory() ? 0555 : 0444);
    }
    ::chmod(folder.c_str(), 0555);
}

// The length is passed along, so a zero byte in the text would not cut it short. Text that does
// not parse gives an empty object, whose members read as "", 0 or false; the checks on "schema" or
// on the number of directories then fail.
QJsonObject readJson(const std::string& path) {
    const std::string text = readText(path);
    return QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())))
        .object();
}

uint64_t bytesOf(const std::map<std::string, std::string>& files) {
    uint64_t total = 0;
    for (const auto& [name, bytes] : files) {
        total += bytes.size();
    }
    return total;
}

class ScriptOptions : public rayfold::test::TempDirTest {
  protected:
    // Makes what lies below dir_ writable again before the base class takes over, since entries of
    // a read-only folder cannot be removed by an ordinary user. The walk itself works on read-only
    // folders, as makeReadOnly leaves them readable and searchable. googletest calls this after a
    // failed ASSERT too.
    void TearDown() override {
        for (const auto& item : fs::recursive_directory_iterator(dir_)) {
            ::chmod(item.path().c_str(), 0755);
        }
        TempDirTest::TearDown();
    }
};

// One complete set and one with a path ids file left out, both read-only, are exported by a single
// quiet run. Text output, inputs, CSV files and summary are then checked against the generators.
TEST_F(ScriptOptions, QuietSummaryAndOutputFolderFromReadOnlyResults) {
    const ResultSetGenerator first = generated(3);
    const ResultSetGenerator second = generated(4, {{1, 2}});
    const std::string r1 = makeDir("runs/r1");
    const std::string r2 = makeDir("more/r2");
    first.write(r1);
    second.write(r2);
    makeReadOnly(r1);
    makeReadOnly(r2);
    // Taken after the permissions change and before the run, so that a difference later on can
    // only come from the run.
    const Snapshot before1 = snapshotOf(r1);
    const Snapshot before2 = snapshotOf(r2);
    // Only a name so far: the run has to create this folder and, below it, one folder for each
    // set, named by the last part of the set's path. "runs/r1" goes to "out/r1" and "more/r2" to
    // "out/r2".
    const std::string out = path("out");
    const std::string summary = path("s.json");

    const Outcome run = runRayfold({"-q", "--summary", summary, "-o", out, r1, r2});

    // Only the one warning, under its directory and path file.
    size_t entry = 0;
    // Spans and index.pathFiles share their positions, so the position of pair 1 among the spans
    // gives the file name in the warning. The loop has no end check and relies on pair 1 being
    // listed.
    while (second.pathFileSpans()[entry].pair != 1) {
        ++entry;
    }
    // The whole text is compared: r1 has nothing to warn of, so not even its heading may appear.
    EXPECT_EQ(run.out,
              "Loading result set for: " + r2 +
                  "\n  Processing binary paths file: " + second.index().pathFiles[entry].fileName +
                  "\n    Warning: Path ids file " + r2 + "/" + second.pathIdFileName(1, 2) +
                  " does not exist or could not be opened. No path interaction strings "
                  "will be exported.\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    // Inputs only read, ".p2m" files included: the interaction strings are in the files.
    EXPECT_EQ(snapshotOf(r1), before1);
    EXPECT_EQ(snapshotOf(r2), before2);
    const auto files1 = csvFilesIn(out + "/r1");
    const auto files2 = csvFilesIn(out + "/r2");
    // Both sides map names to contents, so a missing file, an extra one and a differing byte all
    // fail. The model gets the output folder, because that is where the files are expected.
    EXPECT_EQ(files1, ExportModel(first, out + "/r1").expected().files);
    EXPECT_EQ(files2, ExportModel(second, out + "/r2").expected().files);

    const QJsonObject document = readJson(summary);
    EXPECT_EQ(document["schema"].toString().toStdString(), "rayfold-summary/1");
    EXPECT_EQ(document["exitStatus"].toInt(), 0);
    EXPECT_EQ(document["output"].toString().toStdString(), out);
    const QJsonArray directories = document["directories"].toArray();
    ASSERT_EQ(directories.size(), 2);
    // In the order of the command line, which the summary's array has to keep. The generators and
    // file maps are held by reference and must outlive the table.
    const struct {
        std::string path;
        std::string output;
        const ResultSetGenerator& generator;
        const std::map<std::string, std::string>& files;
        int warnings;
    } expected[] = {{r1, out + "/r1", first, files1, 0}, {r2, out + "/r2", second, files2, 1}};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(expected[k].path);
        const QJsonObject directory = directories[k].toObject();
        EXPECT_EQ(directory["path"].toString().toStdString(), expected[k].path);
        EXPECT_EQ(directory["output"].toString().toStdString(), expected[k].output);
        EXPECT_TRUE(directory["loaded"].toBool());
        EXPECT_TRUE(directory["exported"].toBool());
        EXPECT_EQ(directory["pairs"].toInt(), static_cast<int>(expected[k].generator.pairCount()));
        EXPECT_EQ(directory["receiverPoints"].toInt(),
                  static_cast<int>(expected[k].generator.pairCount() * kPoints));
        EXPECT_EQ(directory["filesWritten"].toInt(), static_cast<int>(expected[k].files.size()));
        // Read as a double, the number type of JSON; a byte count up to 2^53 is still exact in it.
        EXPECT_EQ(directory["bytesWritten"].toDouble(),
                  static_cast<double>(bytesOf(expected[k].files)));
        EXPECT_EQ(directory["warnings"].toInt(), expected[k].warnings);
        EXPECT_EQ(directory["combinationsSkipped"].toInt(), 0);
        EXPECT_TRUE(directory["errors"].toArray().isEmpty());
        // The time taken differs from run to run, so only its sign can be checked.
        EXPECT_GE(directory["seconds"].toDouble(), 0.0);
    }
    const QJsonObject totals = document["totals"].toObject();
    EXPECT_EQ(totals["directories"].toInt(), 2);
    EXPECT_EQ(totals["exported"].toInt(), 2);
    EXPECT_EQ(totals["filesWritten"].toInt(), static_cast<int>(files1.size() + files2.size()));
    EXPECT_EQ(totals["bytesWritten"].toDouble(),
              static_cast<double>(bytesOf(files1) + bytesOf(files2)));
    EXPECT_EQ(totals["warnings"].toInt(), 1);
    EXPECT_EQ(totals["errors"].toInt(), 0);
}

TEST_F(ScriptOptions, QuietDropsTheReadersNotesOnLegacyFiles) {
    // The sample layout: legacy and current files, one ".p2m" file left out.
    const ResultSetGenerator sample(ResultSetGenerator::sampleOptions());
    // The expected text below is built for a single pair and point, and begin() may only be
    // dereferenced on a set that is not empty.
    ASSERT_EQ(sample.options().missingPathIdFiles.size(), 1u);
    const auto [pair, point] = *sample.options().missingPathIdFiles.begin();
    const std::string directory = makeDir("sample");
    sample.write(directory);
    // Shows that the notes do appear without "-q"; otherwise their absence below would prove
    // nothing. The two runs get separate output folders.
    ASSERT_NE(runRayfold({"-o", path("plain"), directory}).out.find("Legacy"), std::string::npos);

    const Outcome run = runRayfold({"-q", "-o", path("out"), directory});

    // The pair is exported once per path file that lists it, so its warning repeats.
    std::string expected = "Loading result set for: " + directory + "\n";
    const auto spans = sample.pathFileSpans();
    // The directory's heading comes once, then a path file heading and a warning for each file of
    // the pair, in index order. Files of other pairs add no text, so a leftover note breaks the
    // comparison.
    for (size_t k = 0; k < spans.size(); ++k) {
        if (spans[k].pair == pair) {
            expected += "  Processing binary paths file: " + sample.index().pathFiles[k].fileName +
                        "\n    Warning: Path ids file " + directory + "/" +
                        sample.pathIdFileName(pair, point) +
                        " does not exist or could not be opened. No path interaction strings "
                        "will be exported.\n";
        }
    }
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.status, 0);
}

// Three directories in one run: the first cannot be loaded, the second loads but has nowhere to
// write, the third exports normally. Neither failure may stop the run before the third, and the
// exit status is still 1.
TEST_F(ScriptOptions, FailingRunStillWritesItsSummary) {
    const std::string missing = path("missing");
    const std::string blocked = makeDir("blocked");
    const std::string good = makeDir("good");
    generated(5).write(blocked);
    generated(6).write(good);
    const std::string out = makeDir("out");
    save("out/blocked", {});  // a file where the output folder would go
    const std::string summary = path("s.json");
    save("s.json", {'o', 'l', 'd'});

    const Outcome run = runRayfold({"--summary", summary, "-o", out, missing, blocked, good});

    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("  Error: Unable to load data from: " + missing + "\n"),
              std::string::npos);
    // The text searched for spans two lines, so the error has to follow the index line directly,
    // with no path file processed in between.
    EXPECT_NE(
        run.out.find("  Loaded binary index file: " + blocked +
                     "/results.bin.idx\n  Error: Unable to write CSV files for: " + blocked + "\n"),
        std::string::npos);
    // Reasons come in the order of the arguments. For the second directory the path named is the
    // output folder that could not be made, not the input.
    EXPECT_EQ(run.err, "rayfold: " + missing + ": No such file or directory\nrayfold: " + out +
                           "/blocked: Not a directory\n");
    EXPECT_FALSE(csvFilesIn(out + "/good").empty());

    const QJsonObject document = readJson(summary);
    EXPECT_EQ(document["exitStatus"].toInt(), 1);
    const QJsonArray directories = document["directories"].toArray();
    ASSERT_EQ(directories.size(), 3);
    // An empty file name marks the directory that should have no errors. "loaded" and "exported"
    // differ only in the second row, where reading worked and writing did not.
    const struct {
        bool loaded;
        bool exported;
        std::string file;
        std::string reason;
    } expected[] = {{false, false, missing, "No such file or directory"},
                    {true, false, out + "/blocked", "Not a directory"},
                    {true, true, "", ""}};
    for (int k = 0; k < 3; ++k) {
        const QJsonObject directory = directories[k].toObject();
        EXPECT_EQ(directory["loaded"].toBool(), expected[k].loaded) << k;
        EXPECT_EQ(directory["exported"].toBool(), expected[k].exported) << k;
        const QJsonArray errors = directory["errors"].toArray();
        if (expected[k].file.empty()) {
            EXPECT_TRUE(errors.isEmpty()) << k;
        } else {
            ASSERT_EQ(errors.size(), 1) << k;
            EXPECT_EQ(errors[0].toObject()["file"].toString().toStdString(), expected[k].file);
            EXPECT_EQ(errors[0].toObject()["reason"].toString().toStdString(), expected[k].reason);
        }
    }
    EXPECT_EQ(document["totals"].toObject()["errors"].toInt(), 2);
    // The old summary was replaced whole, and no temporary file stayed beside it.
    std::vector<std::string> names;
    // This lists the top level only and in no fixed order, hence the sort. "missing" must not
    // appear in the result: a run does not create an input folder.
    for (const auto& item : fs::directory_iterator(dir_)) {
        names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"blocked", "good", "out", "s.json"}));
}

TEST_F(ScriptOptions, SummaryThatCannotBeWrittenFailsTheRun) {
    const std::string good = makeDir("good");
    generated(7).write(good);
    const std::string summary = path("no-such-folder/s.json");
    // Without "-o" the CSV files go into the set's own folder, so the second run writes the same
    // files again. Its standard output must not show that the summary failed.
    const Outcome plain = runRayfold({good});
    const Outcome run = runRayfold({"--summary", summary, good});
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(run.status, 1);
    // rfind with position 0 tests for a prefix. The reason after the path is left open.
    EXPECT_EQ(run.err.rfind("rayfold: " + summary + ": ", 0), 0u) << run.err;
    EXPECT_FALSE(fs::exists(path("no-such-folder")));
}

TEST_F(ScriptOptions, ProgressOnlyWhenAskedAndNeverOnStandardOutput) {
    const std::string good = makeDir("good");
    generated(8).write(good);
    // Standard error is a pipe here, not a terminal.
    const Outcome plain = runRayfold({good});
    const Outcome shown = runRayfold({"--progress", good});
    const Outcome refused = runRayfold({"--no-progress", good});
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(refused.err, "");
    EXPECT_EQ(shown.out, plain.out);
    EXPECT_EQ(refused.out, plain.out);
    EXPECT_EQ(shown.status, 0);
    // The progress text starts with a carriage return, which on a terminal moves back to the start
    // of the line to draw over it, and ends with a newline so that later text starts on a fresh
    // line.
    EXPECT_EQ(shown.err.rfind("\rrayfold: directory 1/1", 0), 0u) << shown.err;
    EXPECT_EQ(shown.err.back(), '\n');
    // The ", " in front keeps ", 2 files" from matching inside ", 12 files".
    EXPECT_NE(shown.err.find(", " + std::to_string(csvFilesIn(good).size()) + " files"),
              std::string::npos)
        << shown.err;
}

}  // namespace
