/*
 * Runs the program over small temporary directories and compares its whole standard output and
 * exit status, and for damaged indexes its standard error too, with text put together here. The
 * helpers give the block that one directory prints; a test joins the blocks in argument order
 * between the head and a last newline, so a missing, extra or reordered line fails it. One failed
 * directory makes the status 1, though the directories after it are still processed. The version
 * rule at the end is checked by direct calls, without a run.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QStringList>

#include "app/cli/RunLoop.h"
#include "support/RunRayfold.h"
#include "support/TestFiles.h"
#include "writer/IndexWriter.h"
#include <rayfold/binary/BinaryIndex.h>

namespace {

using tarvix::binary::BinaryIndex;
using tarvix::binary::PathFileEntry;
using tarvix::writer::indexBytes;
using tarvix::writer::PreambleForm;

const std::string kBanner = rayfold::test::bannerLine() + "\n";

using rayfold::test::Outcome;
using rayfold::test::runRayfold;

std::string head(const std::vector<std::string>& directories) {
    return rayfold::test::runHead(directories);
}

std::string loaded(const std::string& directory, const std::string& indexPath) {
    return rayfold::test::loadedLines(directory, indexPath);
}

// The detail stands between the heading and the closing error and must bring its own newline. It
// is empty where the run says no more than that the directory could not be loaded, as for a
// missing path.
std::string notLoaded(const std::string& directory, const std::string& detail) {
    return "\nLoading result set for: " + directory + "\n" + detail +
           "  Error: Unable to load data from: " + directory + "\n";
}

std::string foundCount(int count) {
    return "  Error: Found " + std::to_string(count) +
           " binary index files (*.bin.idx); expecting exactly 1.\n";
}

// An index that lists no path files, 64 bytes long in this form. It loads and leaves the export
// nothing to report, so a directory holding it succeeds with the loaded lines alone.
const std::vector<uint8_t> kEmptyIndex = indexBytes(BinaryIndex{}, PreambleForm::Current);

class RunLoop : public rayfold::test::TempDirTest {};

TEST_F(RunLoop, NoArgumentsPrintsUsage) {
    const Outcome run = runRayfold({});
    EXPECT_EQ(run.out,
              kBanner + "\n" +
                  "rayfold is a utility for exporting complex impulse response (CIR) and "
                  "propagation path angle of arrival (AoA)/angle of departure (AoD) data for "
                  "postprocessing. Given one or more results directories, it searches for binary "
                  "index files (*.bin.idx) and exports CIR, AoA, and AoD data for each "
                  "transmitter/receiver pair that has results. Exported data is saved as a "
                  "comma-separated value file (*.csv) in the original results directory. "
                  "Exported files' filenames include the transmitter set index, transmitter "
                  "point index, and receiver set index as well as the transmitter element "
                  "index, receiver element index, and UTD instance index.\n"
                  "\n"
                  "usage: rayfold results_directory [results_directory] ...\n");
    EXPECT_EQ(run.status, 0);
}

// Index names match in any letter case. Directory a holds three files, but the hidden one is
// passed over and run.bin lacks the .idx ending, which leaves one index; counting either of them
// would turn the block into "Found 2".
TEST_F(RunLoop, TwoGoodDirectoriesPlainAndGzipAnyCase) {
    const std::string a = makeDir("a");
    const std::string b = makeDir("b");
    const std::string indexA = save("a/run.bin.idx", kEmptyIndex);
    const std::string indexB = save("b/Second.BIN.Idx", kEmptyIndex, true);
    save("a/.hidden.bin.idx", kEmptyIndex);  // hidden entries are not counted
    save("a/run.bin", kEmptyIndex);
    const Outcome run = runRayfold({a, b});
    EXPECT_EQ(run.out, head({a, b}) + loaded(a, indexA) + loaded(b, indexB) + "\n");
    EXPECT_EQ(run.status, 0);
}

// Repeated arguments are not merged: the block is expected once for each mention.
TEST_F(RunLoop, SameDirectoryTwiceIsProcessedTwice) {
    const std::string a = makeDir("a");
    const std::string index = save("a/x.bin.idx", kEmptyIndex);
    const Outcome run = runRayfold({a, a});
    EXPECT_EQ(run.out, head({a, a}) + loaded(a, index) + loaded(a, index) + "\n");
    EXPECT_EQ(run.status, 0);
}

// The run starts in dir_, where "./a/" resolves. The messages repeat the argument as typed,
// trailing slash included, while the index path is printed absolute and without the "./".
TEST_F(RunLoop, DirectoryAsTypedAndIndexPathAbsolute) {
    const std::string a = makeDir("a");
    save("a/x.bin.idx", kEmptyIndex);
    const Outcome run = runRayfold({"./a/"}, dir_);
    EXPECT_EQ(run.out, head({"./a/"}) + loaded("./a/", a + "/x.bin.idx") + "\n");
    EXPECT_EQ(run.status, 0);
}

// A path that cannot be listed gets no detail line, unlike a readable directory without an index,
// which reports a count of 0.
TEST_F(RunLoop, MissingPathFailsAndTheNextDirectoryStillRuns) {
    const std::string missing = path("missing");
    const std::string a = makeDir("a");
    const std::string index = save("a/x.bin.idx", kEmptyIndex);
    const Outcome run = runRayfold({missing, a});
    EXPECT_EQ(run.out, head({missing, a}) + notLoaded(missing, "") + loaded(a, index) + "\n");
    EXPECT_EQ(run.status, 1);
}

// The ending must close the name, so "x.bin.idx.old" does not count.
TEST_F(RunLoop, DirectoryWithoutIndex) {
    const std::string a = makeDir("a");
    save("a/x.bin.idx.old", kEmptyIndex);
    save("a/notes.txt", {});
    const Outcome run = runRayfold({a});
    EXPECT_EQ(run.out, head({a}) + notLoaded(a, foundCount(0)) + "\n");
    EXPECT_EQ(run.status, 1);
}

// Entries are counted by name before their type matters: the subdirectory makes the count 2, and
// the good index beside it is not loaded.
TEST_F(RunLoop, TwoIndexEntriesOneAnUpperCaseSubdirectory) {
    const std::string a = makeDir("a");
    save("a/x.bin.idx", kEmptyIndex);
    makeDir("a/SUB.BIN.IDX");
    const Outcome run = runRayfold({a});
    EXPECT_EQ(run.out, head({a}) + notLoaded(a, foundCount(2)) + "\n");
    EXPECT_EQ(run.status, 1);
}

// An index that cannot be read in full as its counts declare fails its directory, and standard
// error says why.
TEST_F(RunLoop, DamagedIndexesFailWithTheirReason) {
    // The name serves twice, as the directory to make and as the choice of what to put at
    // x.bin.idx in it.
    struct Case {
        const char* name;
        std::string reason;
    };
    const Case cases[] = {
        {"empty", "empty file"},
        {"cut", "cut short: 60 of 64 bytes"},  // inside the second count
        // Read as legacy: the first name claims 4,294,967,295 bytes from offset 64.
        {"garbage", "cut short: 200 of 4,294,967,359 bytes"},
        {"directory", "Is a directory"},
        {"fifo", "not a regular file"},
    };
    // One run covers all the cases, so the expected text of both streams grows in the same order
    // as the arguments.
    std::vector<std::string> directories;
    std::string out;
    std::string err;
    for (const Case& c : cases) {
        const std::string directory = makeDir(c.name);
        const std::string index = directory + "/x.bin.idx";
        const std::string which = c.name;
        if (which == "empty") {
            save(std::string(c.name) + "/x.bin.idx", {});
        } else if (which == "cut") {
            save(std::string(c.name) + "/x.bin.idx",
                 std::vector<uint8_t>(kEmptyIndex.begin(), kEmptyIndex.begin() + 60));
        } else if (which == "garbage") {
            save(std::string(c.name) + "/x.bin.idx", std::vector<uint8_t>(200, 0xFF));
        } else if (which == "directory") {
            makeDir(std::string(c.name) + "/x.bin.idx");
        } else {
            // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so
            // a program that opened it that way would hang instead of reporting it.
            ASSERT_EQ(::mkfifo(index.c_str(), 0600), 0);
        }
        directories.push_back(directory);
        // Standard output has the same general error for every case; only the line on standard
        // error tells the causes apart.
        out += notLoaded(directory, "  Error: Unable to load binary index file: " + index + "\n");
        err += "rayfold: " + index + ": " + c.reason + "\n";
    }
    const Outcome run = runRayfold(directories);
    EXPECT_EQ(run.out, head(directories) + out + "\n");
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(run.status, 1);
}

// The index itself is sound, so the loaded lines come first; the failure arises only when the
// export turns to the path file it names, which was never made.
TEST_F(RunLoop, ExportFailureIsReportedPerDirectory) {
    BinaryIndex index;
    PathFileEntry entry;
    entry.fileName = "missing.p2s";
    entry.kind = 1;
    entry.typeChar = 's';
    index.pathFiles.push_back(entry);
    const std::string a = makeDir("a");
    const std::string indexPath = save("a/x.bin.idx", indexBytes(index, PreambleForm::Current));
    const Outcome run = runRayfold({a});
    // Of the two last newlines, one ends the error line and the other is the blank line that
    // closes a run.
    EXPECT_EQ(run.out, head({a}) + loaded(a, indexPath) +
                           "  Processing binary paths file: missing.p2s\n"
                           "  Error: Unable to write CSV files for: " +
                           a + "\n\n");
    EXPECT_EQ(run.status, 1);
}

TEST_F(RunLoop, UnreadableIndexAndDirectory) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root";
    }
    // Mode 0 acts differently on the two. The index in a is still found by listing its directory,
    // and then fails to load; b cannot be listed at all, so its block is that of a missing path.
    // The mode of b is put back after the run, since its owner could not list it otherwise.
    const std::string a = makeDir("a");
    const std::string index = save("a/x.bin.idx", kEmptyIndex);
    const std::string b = makeDir("b");
    ::chmod(index.c_str(), 0);
    ::chmod(b.c_str(), 0);
    const Outcome run = runRayfold({a, b});
    ::chmod(b.c_str(), 0700);
    EXPECT_EQ(run.out,
              head({a, b}) +
                  notLoaded(a, "  Error: Unable to load binary index file: " + index + "\n") +
                  notLoaded(b, "") + "\n");
    EXPECT_EQ(run.status, 1);
}

TEST(Version, RevisionRule) {
    // A constant that ends in a dot takes the revision whatever the flag says: "1.0.0." with 7
    // gives "1.0.0.r7" both times. A complete one takes ".r7" only when asked, an empty one reads
    // "unknown", and a negative revision keeps its sign.
    struct Case {
        const char* constant;
        int32_t revision;
        bool withRevision;
        const char* expected;
    } cases[] = {
        {"1.0.0.0", 7, false, "1.0.0.0 (64-bit)"},
        {"1.0.0.0", 7, true, "1.0.0.0.r7 (64-bit)"},
        {"1.0.0.", 7, false, "1.0.0.r7 (64-bit)"},
        {"1.0.0.", 7, true, "1.0.0.r7 (64-bit)"},
        {"", 3, false, "unknown (64-bit)"},
        {"", 3, true, "unknown.r3 (64-bit)"},
        {"2.1.0.9", -5, true, "2.1.0.9.r-5 (64-bit)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            rayfold::versionTextOf(QString::fromLatin1(c.constant), c.revision, c.withRevision)
                .toStdString(),
            c.expected);
    }
    // These pin the program's own version and revision, so changing either means changing the
    // expected text here.
    EXPECT_EQ(rayfold::versionText(false).toStdString(), "1.0.0.0 (64-bit)");
    EXPECT_EQ(rayfold::versionText(true).toStdString(), "1.0.0.0.r1 (64-bit)");
    EXPECT_EQ(rayfold::programName().toStdString(), "rayfold");
}

}  // namespace
