// rayfold run on generated results directories; stdout and every CSV byte compared with what
// the generator's model says they must be.
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ExportModel.h"
#include "support/RunRayfold.h"
#include "support/TestFiles.h"
#include "writer/IndexWriter.h"
#include "writer/ResultSetGenerator.h"

namespace {

using rayfold::test::ExportModel;
using rayfold::test::IdEntries;
using rayfold::test::loadedLines;
using rayfold::test::runHead;
using rayfold::test::runRayfold;
using tarvix::writer::Compression;
using tarvix::writer::FileForms;
using tarvix::writer::GeneratedPair;
using tarvix::writer::GeneratedPath;
using tarvix::writer::GeneratorOptions;
using tarvix::writer::PathElementValues;
using tarvix::writer::ResultSetGenerator;

// Phases and angles go in as radians and come out as degrees, so multiples of this value give
// round CSV text: -kPi / 2 must print as -90 and 7 * kPi as 1260.
constexpr double kPi = 3.14159265358979323846;

// The path has one element with one instance, which fits the 1 x 1 x 1 counts set by onePair. A
// test that raises the counts must add the elements or instances itself. angles is taken by value
// because its instances are overwritten here; one set of angles can thus be reused for many paths.
GeneratedPath madePath(uint32_t id, double power, double phase, double toa,
                       PathElementValues angles = {}) {
    GeneratedPath made;
    made.pathId = id;
    made.sourceId = 3;
    made.interactions = "Tx-R-Rx";
    angles.instances = {{power, phase, toa}};
    made.elements = {angles};
    return made;
}

// With one element on each side and one instance, a receiver point that has paths gives a single
// CSV file, ending in txEl001.rxEl001.inst001. Tests that need other counts set them in the pair
// or change the returned options.
GeneratorOptions onePair(GeneratedPair pair) {
    GeneratorOptions options;
    options.txElements = 1;
    options.rxElements = 1;
    options.instances = 1;
    options.pairs = {pair};
    return options;
}

// Each test works in named subdirectories of the temporary directory, so one test can generate and
// run several cases side by side.
class Export : public rayfold::test::TempDirTest {
  protected:
    // Generates into a fresh subdirectory, runs rayfold on it and checks stdout, the exit status
    // and the exact set of CSV files against the model.
    void expectExportMatchesModel(const ResultSetGenerator& generator, const std::string& name,
                                  const ExportModel* customModel = nullptr) {
        // The directory is created here, so a caller that needs the path earlier, to build its own
        // model, has to take it from directoryFor with the same name.
        const std::string directory = makeDir(name);
        generator.write(directory);
        ExportModel defaultModel(generator, directory);
        // A custom model must have been built for this same generator and directory, since the
        // directory is part of the expected messages and of the CSV names.
        const ExportModel& model = customModel ? *customModel : defaultModel;
        const rayfold::test::ExpectedExport expected = model.expected();
        const rayfold::test::Outcome run = runRayfold({directory});
        // The failure line for the whole directory comes after all lines of its entries and before
        // the blank line that ends the output.
        std::string tail = expected.allWritten
                               ? ""
                               : "  Error: Unable to write CSV files for: " + directory + "\n";
        EXPECT_EQ(run.out, runHead({directory}) +
                               loadedLines(directory, directory + "/results.bin.idx") +
                               expected.out + tail + "\n");
        // The condition groups as (allWritten && !skipped) ? 0 : 1. A skipped combination
        // therefore gives exit status 1 even when every file that was attempted could be written,
        // and in that case no tail line is printed.
        EXPECT_EQ(run.status, expected.allWritten && !expected.skipped ? 0 : 1);
        // Both sides map file names to contents, so a missing file, an extra file and a single
        // differing byte all fail here.
        EXPECT_EQ(rayfold::test::csvFilesIn(directory), expected.files);
    }

    // Only forms the path and creates nothing. Models are built from it before
    // expectExportMatchesModel makes the directory.
    std::string directoryFor(const std::string& name) const { return path(name); }

    // One point-to-set pair of `points` receiver points, each with one specular path.
    std::string writeOnePathPair(const std::string& name, uint32_t points) {
        GeneratedPair pair;
        pair.receiverPoints = points;
        GeneratorOptions options = onePair(pair);
        // Every point gets the same path, so the CSV files of different points differ in name only
        // and the tests can concentrate on which of them are written.
        options.paths = [](size_t, uint32_t) {
            return std::vector<GeneratedPath>{madePath(17, 1e-9, 0, 1e-6)};
        };
        const std::string directory = makeDir(name);
        ResultSetGenerator(options).write(directory);
        return directory;
    }
};

TEST_F(Export, GeneratedSetsInEveryFormMatchTheModel) {
    struct Case {
        const char* name;
        FileForms forms;
        Compression compression;
        uint32_t pointsPerFile;
    } cases[] = {
        {"current-plain", FileForms::Current, Compression::Plain, 4},
        {"current-gzip", FileForms::Current, Compression::Gzip, 3},
        {"legacy-plain", FileForms::Legacy, Compression::Plain, 5},
        {"mixed", FileForms::Mixed, Compression::Mixed, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorOptions options;
        // 7 is not a multiple of any of the pointsPerFile values, so a set of 7 points cannot be
        // cut into full files only: 4 per file leaves a last file of 3, and 3 per file leaves one
        // of 1.
        options.receiverPoints = 7;
        options.pointsPerFile = c.pointsPerFile;
        options.forms = c.forms;
        options.compression = c.compression;
        // The seed is the same in all cases, so they differ only in file form, compression and
        // points per file.
        options.seed = 11;
        // The entries are zero-based pair and point numbers, while file names count points from
        // one: {0, 1} drops the file of the first pair that ends in rxPt002.
        options.missingPathIdFiles = {{0, 1}, {2, 6}, {3, 0}};
        expectExportMatchesModel(ResultSetGenerator(options), c.name);
    }
}

TEST_F(Export, TwoRunsWriteIdenticalFilesAndReplaceLongerOnes) {
    GeneratorOptions options;
    options.receiverPoints = 5;
    options.compression = Compression::Gzip;
    const ResultSetGenerator generator(options);
    const std::string directory = makeDir("twice");
    generator.write(directory);
    ASSERT_EQ(runRayfold({directory}).status, 0);
    const auto first = rayfold::test::csvFilesIn(directory);
    // The stale file below takes the name of the first entry, so the map must not be empty.
    ASSERT_FALSE(first.empty());
    // A longer stale file must come out truncated to the new contents.
    const std::string stale = first.begin()->first;
    tarvix::writer::saveFile(stale, std::vector<uint8_t>(100000, 'x'));
    ASSERT_EQ(runRayfold({directory}).status, 0);
    // Comparing the whole maps covers both claims: the 100000 stale bytes are gone from the one
    // file, and the other files still hold what the first run wrote.
    EXPECT_EQ(rayfold::test::csvFilesIn(directory), first);
}

// A path file of no receiver points has the range 0 to 2^32 - 1 and no point offsets: the reader
// refuses it, so the entry fails like any pair whose files cannot be cached.
TEST_F(Export, PathFileWithoutReceiverPointsWritesNothing) {
    GeneratedPair pair;
    pair.receiverPoints = 0;
    const ResultSetGenerator generator(onePair(pair));
    const std::string directory = makeDir("none");
    generator.write(directory);
    const rayfold::test::Outcome run = runRayfold({directory});
    EXPECT_EQ(run.out, runHead({directory}) +
                           loadedLines(directory, directory + "/results.bin.idx") +
                           "  Processing binary paths file: paths.pair00.pts000000-4294967295.bin\n"
                           "\n");
    // Unlike a point whose data cannot be read, an entry refused as a whole leaves the exit status
    // at 0 and adds no error line to stdout.
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(rayfold::test::csvFilesIn(directory).empty());
}

TEST_F(Export, IndexWithoutPathFilesExportsNothing) {
    const ResultSetGenerator generator(onePair(GeneratedPair{}));
    const std::string directory = makeDir("empty");
    generator.write(directory);
    tarvix::binary::BinaryIndex index = generator.index();
    // Only the list in the index is emptied. The path files stay in the directory, so the test
    // also shows that the export follows the index and not a directory listing.
    index.pathFiles.clear();
    // save takes a name relative to the temporary directory, so the subdirectory has to be
    // repeated here. This replaces the index that write has just made.
    save("empty/results.bin.idx",
         tarvix::writer::indexBytes(index, tarvix::writer::PreambleForm::Current));
    const rayfold::test::Outcome run = runRayfold({directory});
    EXPECT_EQ(run.out,
              runHead({directory}) + loadedLines(directory, directory + "/results.bin.idx") + "\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(rayfold::test::csvFilesIn(directory).empty());
}

TEST_F(Export, NoElementsOrInstancesStillReadsEveryIdentifierFile) {
    struct Case {
        const char* name;
        uint16_t tx, rx, inst;
    } cases[] = {{"no-tx", 0, 1, 1}, {"no-rx", 2, 0, 1}, {"no-inst", 1, 2, 0}};
    // Each case sets one of the three counts to zero, so there is no combination to export,
    // whichever count is the empty one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratedPair pair;
        pair.receiverPoints = 3;
        pair.txElements = c.tx;
        pair.rxElements = c.rx;
        pair.instances = c.inst;
        GeneratorOptions options = onePair(pair);
        // Points 0 and 2 lose their identifier files and must be warned about as rxPt001 and
        // rxPt003. Point 1 keeps its file and must give no line. The warnings are the visible sign
        // that the files are looked for even though no CSV file follows.
        options.missingPathIdFiles = {{0, 0}, {0, 2}};
        const ResultSetGenerator generator(options);
        const std::string directory = makeDir(c.name);
        generator.write(directory);
        // The text stops just before the last digit of the point number, so the same two pieces
        // serve for both points.
        const std::string warning =
            "    Warning: Path ids file " + directory + "/pathids.txSet001.txPt001.rxSet002.rxPt00";
        const std::string rest =
            ".p2m does not exist or could not be opened. No path interaction strings will be "
            "exported.\n";
        const rayfold::test::Outcome run = runRayfold({directory});
        EXPECT_EQ(run.out,
                  runHead({directory}) + loadedLines(directory, directory + "/results.bin.idx") +
                      "  Processing binary paths file: paths.pair00.pts000000-000002.bin\n" +
                      warning + "1" + rest + warning + "3" + rest + "\n");
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(rayfold::test::csvFilesIn(directory).empty());
    }
}

// Paths of every type at each point; the identifier files list only types the queries leave
// out, so the kept list is empty and the rows carry no interaction strings.
TEST_F(Export, IdentifierFileOfOtherTypesOnlyGivesEmptyInteractions) {
    GeneratedPair pair;
    pair.receiverPoints = 2;
    GeneratorOptions options = onePair(pair);
    // The ids 18, 21, 22 and 23 leave 2, 5, 6 and 7 when divided by 16, none of which is the
    // remainder of an id these tests expect in a CSV row. The text also mixes line feeds, a
    // carriage return, a tab and trailing spaces as separators.
    options.pathIdText = [](size_t, uint32_t) {
        return std::optional<std::string>("18 Tx-PO-Rx\n21 bin\r\n22 aoa\t23 aod   ");
    };
    const ResultSetGenerator generator(options);
    ExportModel model(generator, directoryFor("filtered"));
    // An optional that holds an empty list means that the file was read and nothing was kept. An
    // empty optional would mean a missing file, and the model would then expect the warning.
    model.idEntries = [](size_t, uint32_t) { return std::optional<IdEntries>(IdEntries{}); };
    expectExportMatchesModel(generator, "filtered", &model);
}

TEST_F(Export, IdentifierMismatchesDiscardTheirCombinations) {
    // Point 0: the identifier file names a different last path; point 1: one path too few;
    // point 2: ids agree, and a type 2 path between them is skipped on both sides.
    GeneratedPair pair;
    pair.receiverPoints = 3;
    GeneratorOptions options = onePair(pair);
    // Raised after onePair has set it to 1. With two instances, a message given per combination
    // appears twice and a message given per point once, which tells the two apart.
    options.instances = 2;
    auto twoInstances = [](GeneratedPath made) {
        made.elements[0].instances.push_back({2e-9, 0.5, 4e-6});
        return made;
    };
    options.paths = [&](size_t, uint32_t point) {
        std::vector<GeneratedPath> paths = {twoInstances(madePath(17, 1e-9, 0.1, 1e-6)),
                                            twoInstances(madePath(1234577, 1e-10, 0.2, 2e-6))};
        // The extra path goes between the other two, so skipping it on only one side would shift
        // the last ids against each other or make the counts differ.
        if (point == 2) {
            paths.insert(paths.begin() + 1, twoInstances(madePath(34, 1e-8, 0.3, 3e-6)));
        }
        return paths;
    };
    options.pathIdText = [](size_t, uint32_t point) -> std::optional<std::string> {
        // 1234561 differs from the path's 1234577 by 16, so both leave the remainder 1 and both
        // are kept by type. Printed with six significant digits, both become 1.23458e+06, so only
        // the integer in the message shows which id the identifier file held.
        if (point == 0) {
            return "17 Tx-Rx\n1234561 Tx-R-Rx\n";
        }
        if (point == 1) {
            return "17 Tx-Rx\n";
        }
        return "17 Tx-Rx 34 Tx-PO-Rx 1234577 Tx-R-R-Rx\n";
    };
    const ResultSetGenerator generator(options);
    const std::string directory = directoryFor("mismatch");
    ExportModel model(generator, directory);
    // These are the entries left after filtering by type, not the raw text: id 34 of point 2 is
    // absent although the file lists it.
    model.idEntries = [](size_t, uint32_t point) {
        if (point == 0) {
            return std::optional<IdEntries>({{17, "Tx-Rx"}, {1234561, "Tx-R-Rx"}});
        }
        if (point == 1) {
            return std::optional<IdEntries>({{17, "Tx-Rx"}});
        }
        return std::optional<IdEntries>({{17, "Tx-Rx"}, {1234577, "Tx-R-R-Rx"}});
    };
    expectExportMatchesModel(generator, "mismatch", &model);

    // The same lines written out by hand: the id mismatch for both instances of point 0, the
    // count mismatch once for point 1.
    const std::string ids =
        "    Error: Mismatched path ids: 1.23458e+06 (CIR) - 1.23458e+06 (angles) - 1234561 "
        "(interactions); exiting.\n";
    const std::string sizes =
        "    Error: CIR data size (2 paths) does not match interaction strings size (1 paths); "
        "exiting.\n";
    // A second run on the same directory. The CSV files of point 2 already exist by now, which
    // must not change the output.
    const std::string out = runRayfold({directory}).out;
    // The searched text is one unbroken piece, so it also fixes the order: two id errors, one size
    // error, then directly the first CSV file of point 2, with nothing in between.
    EXPECT_NE(out.find("paths.pair00.pts000000-000002.bin\n" + ids + ids + sizes +
                       "    Writing CSV file: "),
              std::string::npos)
        << out;
}

TEST_F(Export, PowersPhasesAnglesAndNumberForms) {
    GeneratedPair pair;
    pair.receiverPoints = 1;
    GeneratorOptions options = onePair(pair);
    PathElementValues angles;
    // In degrees the four angles are -90, 180, 1260 and 0, in the column order of the CSV file.
    // They form the common tail of all expected rows.
    angles.aoaPhi = -kPi / 2;
    angles.aoaTheta = kPi;
    angles.aodPhi = 7 * kPi;  // not wrapped
    angles.aodTheta = 0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Power is converted as 10 * log10(P) + 30: 1.0 gives 30, 0.001 gives 0, 1e-10 gives -70 and
    // 2.0 gives 33.0102999566. Zero gives -inf and a negative power gives nan, and both still make
    // a row. Numbers carry up to 12 significant digits, as -1.0 / 3 shows, and a NaN prints as nan
    // whatever its sign.
    options.paths = [&](size_t, uint32_t) {
        return std::vector<GeneratedPath>{
            madePath(17, 1.0, kPi, 0, angles),     madePath(33, 0.001, -kPi / 2, 1.5e-7, angles),
            madePath(35, 0.0, 0, 1e12, angles),    madePath(49, -1.0, 0, -1.0 / 3, angles),
            madePath(68, 1e-10, 0, 100.5, angles), madePath(81, 2.0, nan, -nan, angles)};
    };
    // An empty optional means that no identifier file is written, so the Interactions column is
    // empty in every row.
    options.pathIdText = [](size_t, uint32_t) { return std::optional<std::string>(); };
    const ResultSetGenerator generator(options);
    const std::string directory = makeDir("numbers");
    generator.write(directory);
    const rayfold::test::Outcome run = runRayfold({directory});
    EXPECT_EQ(run.status, 0);
    const std::string csv =
        directory + "/cir.txSet001.txPt001.rxSet002.rxPt001.txEl001.rxEl001.inst001.csv";
    const std::string tail = ",-90,180,1260,0\n";
    // The path type follows from the id: 17, 33, 49 and 81 all leave 1 when divided by 16 and are
    // specular, 35 leaves 3 and is display, 68 leaves 4 and is diffuse_scattering.
    EXPECT_EQ(rayfold::test::readText(csv),
              "#PathID,Interactions,PathType,Power(dBmW),Phase(deg),ToA(s),AoAPhi(deg),"
              "AoATheta(deg),AoDPhi(deg),AoDTheta(deg)\n"
              "17,,specular,30,180,0" +
                  tail + "33,,specular,0,-90,1.5e-07" + tail + "35,,display,-inf,0,1e+12" + tail +
                  "49,,specular,nan,0,-0.333333333333" + tail +
                  "68,,diffuse_scattering,-70,0,100.5" + tail +
                  "81,,specular,33.0102999566,nan,nan" + tail);
}

TEST_F(Export, NotANumberPowerFailsItsOwnCheck) {
    GeneratedPair pair;
    pair.receiverPoints = 1;
    GeneratorOptions options = onePair(pair);
    // Here the stored power itself is NaN. In the test above a NaN came only from converting a
    // negative power, or stood in the phase or arrival time, and the rows were still written. The
    // first path is an ordinary one in the same combination.
    options.paths = [](size_t, uint32_t) {
        return std::vector<GeneratedPath>{
            madePath(17, 1e-9, 0, 1e-6),
            madePath(33, std::numeric_limits<double>::quiet_NaN(), 0, 1e-6)};
    };
    expectExportMatchesModel(ResultSetGenerator(options), "nan-power");
}

TEST_F(Export, MonostaticAndOtherKindsNameTheirFiles) {
    // Receiver point 2 of each pair, single point index 4, no identifier file at point 2.
    GeneratorOptions options;
    options.txElements = 1;
    options.rxElements = 1;
    options.instances = 1;
    // The numbers can be traced in the names below. The second pair has sets 1 and 2 and point
    // index 4, so both its names carry txPt005. The first pair has set 3 on both sides: its
    // identifier file takes the receiver point for txPt, giving txPt003, while its CSV file uses
    // the point index and gives txPt005.
    options.pairs = {{8, 3, 3, 4, 3, {}, {}, {}}, {1, 1, 2, 4, 3, {}, {}, {}}};
    // Without the identifier file the warning prints its name, which makes that name visible in
    // stdout.
    options.missingPathIdFiles = {{0, 2}, {1, 2}};
    options.paths = [](size_t, uint32_t) {
        return std::vector<GeneratedPath>{madePath(17, 1e-9, 0, 1e-6)};
    };
    const ResultSetGenerator generator(options);
    expectExportMatchesModel(generator, "names");
    const std::string directory = directoryFor("names");
    const std::string out = runRayfold({directory}).out;
    // These names are spelled out by hand, so they do not depend on how the model builds its own.
    for (const std::string& name : std::vector<std::string>{
             "pathids.txSet003.txPt003.rxSet003.rxPt003.p2m does not exist",
             "Writing CSV file: " + directory +
                 "/cir.txSet003.txPt005.rxSet003.rxPt003.txEl001.rxEl001.inst001.csv\n",
             "pathids.txSet001.txPt005.rxSet002.rxPt003.p2m does not exist",
             "Writing CSV file: " + directory +
                 "/cir.txSet001.txPt005.rxSet002.rxPt003.txEl001.rxEl001.inst001.csv\n"}) {
        EXPECT_NE(out.find(name), std::string::npos) << name;
    }
}

TEST_F(Export, UnwritableCsvFileIsReportedAndTheRestIsWritten) {
    const std::string directory = writeOnePathPair("blocked", 2);
    const std::string blocked =
        directory + "/cir.txSet001.txPt001.rxSet002.rxPt001.txEl001.rxEl001.inst001.csv";
    // A directory cannot be opened for writing as a file, so this one output fails whatever the
    // user's permissions are, and the other point must still be exported.
    std::filesystem::create_directory(blocked);
    const std::string written =
        directory + "/cir.txSet001.txPt001.rxSet002.rxPt002.txEl001.rxEl001.inst001.csv";
    const rayfold::test::Outcome run = runRayfold({directory});
    EXPECT_EQ(run.out, runHead({directory}) +
                           loadedLines(directory, directory + "/results.bin.idx") +
                           "  Processing binary paths file: paths.pair00.pts000000-000001.bin\n"
                           "    Writing CSV file: " +
                           blocked + "\n    Error: Unable to write CSV file: " + blocked +
                           "\n    Writing CSV file: " + written +
                           "\n  Error: Unable to write CSV files for: " + directory + "\n\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    // Only the file of the second point counts; the directory at the blocked name is not listed as
    // a CSV file.
    EXPECT_EQ(rayfold::test::csvFilesIn(directory).size(), 1u);
}

// A header may claim any number of elements and instances; points without paths must not cost
// a query per claimed combination (65535^3 here).
TEST_F(Export, ClaimedCombinationsOfPointsWithoutPathsCostNothing) {
    GeneratedPair pair;
    pair.receiverPoints = 2;
    pair.txElements = 65535;
    pair.rxElements = 65535;
    pair.instances = 65535;
    GeneratorOptions options = onePair(pair);
    options.paths = [](size_t, uint32_t) { return std::vector<GeneratedPath>{}; };
    // The optional holds a text, so the identifier files exist and no warning is printed. The
    // output then consists of the processing line alone.
    options.pathIdText = [](size_t, uint32_t) { return std::optional<std::string>(""); };
    const ResultSetGenerator generator(options);
    const std::string directory = makeDir("claims");
    generator.write(directory);
    const rayfold::test::Outcome run = runRayfold({directory});
    EXPECT_EQ(run.out, runHead({directory}) +
                           loadedLines(directory, directory + "/results.bin.idx") +
                           "  Processing binary paths file: paths.pair00.pts000000-000001.bin\n\n");
    EXPECT_EQ(run.status, 0);
}

// A FIFO in a CSV file's place must neither block the export nor count as written.
TEST_F(Export, FifoInACsvFilesPlaceIsReportedWithoutWaiting) {
    const std::string directory = writeOnePathPair("fifo", 1);
    const std::string fifo =
        directory + "/cir.txSet001.txPt001.rxSet002.rxPt001.txEl001.rxEl001.inst001.csv";
    // Opening a FIFO for writing normally waits until some process opens it for reading. Nobody
    // does so here, so an export that opened it in the ordinary way would hang instead of failing
    // the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const rayfold::test::Outcome run = runRayfold({directory});
    EXPECT_EQ(run.out, runHead({directory}) +
                           loadedLines(directory, directory + "/results.bin.idx") +
                           "  Processing binary paths file: paths.pair00.pts000000-000000.bin\n"
                           "    Writing CSV file: " +
                           fifo + "\n    Error: Unable to write CSV file: " + fifo +
                           "\n  Error: Unable to write CSV files for: " + directory + "\n\n");
    EXPECT_EQ(run.status, 1);
    // The FIFO must still be there afterwards, neither removed nor replaced by a regular file.
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
}

TEST_F(Export, PathFileCutShortLosesOnlyItsLastPoint) {
    const std::string directory = writeOnePathPair("cut", 3);
    const std::string paths = directory + "/paths.pair00.pts000000-000002.bin";
    // The last record is 8 + 32 + 24 bytes; cut inside it.
    std::filesystem::resize_file(paths, std::filesystem::file_size(paths) - 30);
    const std::string csv = directory + "/cir.txSet001.txPt001.rxSet002.rxPt00";
    const std::string name = ".txEl001.rxEl001.inst001.csv\n";
    const rayfold::test::Outcome run = runRayfold({directory});
    // The error counts points from zero and the file names from one: "rx point 2" is the third
    // point, whose file would have been rxPt003.
    EXPECT_EQ(run.out, runHead({directory}) +
                           loadedLines(directory, directory + "/results.bin.idx") +
                           "  Processing binary paths file: paths.pair00.pts000000-000002.bin\n"
                           "    Writing CSV file: " +
                           csv + "1" + name + "    Writing CSV file: " + csv + "2" + name +
                           "    Error: Unable to retrieve CIR data for rx point 2; exiting.\n\n");
    // The status is 1 although both attempted CSV files were written, and no directory-level write
    // error is printed, because the failure was in reading.
    EXPECT_EQ(run.status, 1);
}

class Sample : public rayfold::test::TempDirTest {};

TEST_F(Sample, ShippedSampleIsTheGeneratorsAndExportsAsTheModelSays) {
    // Exported from a copy, so the source tree stays clean.
    const std::string source = std::string(RAYFOLD_SOURCE_DIR) + "/examples/sample";
    // The sample is copied into the temporary directory itself, not into a subdirectory as in the
    // tests above.
    const std::string directory = dir_;
    for (const auto& item : std::filesystem::directory_iterator(source)) {
        // CSV files lying beside the sample are left out, so those found at the end can only come
        // from this run.
        if (item.path().extension() != ".csv") {
            std::filesystem::copy_file(item.path(),
                                       directory + "/" + item.path().filename().string());
        }
    }
    const ResultSetGenerator generator(ResultSetGenerator::sampleOptions());
    const std::string regenerated = directory + "/regenerated";
    std::filesystem::create_directory(regenerated);
    generator.write(regenerated);
    // The shipped index and one path file must equal the generator's byte for byte. This ties the
    // sample to the options from which the model below derives its expectations.
    EXPECT_EQ(rayfold::test::readText(directory + "/results.bin.idx"),
              rayfold::test::readText(regenerated + "/results.bin.idx"));
    EXPECT_EQ(rayfold::test::readText(directory + "/paths.pair00.pts000004-000005.bin"),
              rayfold::test::readText(regenerated + "/paths.pair00.pts000004-000005.bin"));
    // Removed before the export, so that rayfold and the CSV listing see the copied sample files
    // only.
    std::filesystem::remove_all(regenerated);

    const rayfold::test::ExpectedExport expected = ExportModel(generator, directory).expected();
    const rayfold::test::Outcome run = runRayfold({directory});
    EXPECT_EQ(run.out, runHead({directory}) +
                           loadedLines(directory, directory + "/results.bin.idx") + expected.out +
                           "\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(rayfold::test::csvFilesIn(directory), expected.files);
}

}  // namespace
