// rayfold run on damaged and hostile results directories: links at CSV names, names that two
// pairs share, cut and damaged files, a file size limit. Nothing outside the job is touched,
// nothing that was not written goes unreported, and the exit status says so.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ExportModel.h"
#include "support/RunRayfold.h"
#include "support/TestFiles.h"
#include "writer/ResultSetGenerator.h"

namespace {

using rayfold::test::csvFilesIn;
using rayfold::test::ExportModel;
using rayfold::test::IdEntries;
using rayfold::test::loadedLines;
using rayfold::test::readText;
using rayfold::test::runHead;
using rayfold::test::runRayfold;
using tarvix::writer::GeneratedPair;
using tarvix::writer::GeneratedPath;
using tarvix::writer::GeneratorOptions;
using tarvix::writer::ResultSetGenerator;

namespace fs = std::filesystem;

GeneratedPath onePath(double power) {
    GeneratedPath made;
    made.pathId = 17;
    made.sourceId = 3;
    made.interactions = "Tx-R-Rx";
    made.elements.resize(1);
    made.elements[0].aoaPhi = 0.25;
    made.elements[0].instances = {{power, 0.5, 1e-6}};
    return made;
}

// Point-to-set pairs of `points` receiver points, one path per point, 1 x 1 elements, one
// instance, all plain files.
GeneratorOptions onePathPairs(std::vector<GeneratedPair> pairs) {
    GeneratorOptions options;
    options.txElements = 1;
    options.rxElements = 1;
    options.instances = 1;
    options.pairs = std::move(pairs);
    options.paths = [](size_t pair, uint32_t point) {
        return std::vector<GeneratedPath>{onePath(1e-9 * (pair + 1) * (point + 1))};
    };
    return options;
}

GeneratedPair pointToSet(uint32_t txSetId, uint32_t points) {
    GeneratedPair pair;
    pair.txSetId = txSetId;
    pair.receiverPoints = points;
    return pair;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Names a failed or killed write could leave: everything hidden or not listed by the model.
std::vector<std::string> hiddenNamesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(directory)) {
        const std::string name = item.path().filename().string();
        if (name.front() == '.') {
            names.push_back(name);
        }
    }
    return names;
}

class ExportRobustness : public rayfold::test::TempDirTest {
  protected:
    std::string generate(const ResultSetGenerator& generator, const std::string& name) {
        const std::string directory = makeDir(name);
        generator.write(directory);
        return directory;
    }

    // Overwrites bytes of the index entry of the path file `entry`, `offset` bytes after its name.
    void patchIndexEntry(const std::string& name, const std::string& entry, size_t offset,
                         const std::string& patch) {
        std::string bytes = readText(path(name + "/results.bin.idx"));
        const size_t at = bytes.find(entry);
        ASSERT_NE(at, std::string::npos) << name;
        bytes.replace(at + entry.size() + offset, patch.size(), patch);
        save(name + "/results.bin.idx", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }

    std::string csvName(const std::string& directory, uint32_t txSet, uint32_t rxPoint) const {
        return directory + "/cir.txSet" + ExportModel::zeroPadded(txSet) +
               ".txPt001.rxSet002.rxPt" + ExportModel::zeroPadded(rxPoint) +
               ".txEl001.rxEl001.inst001.csv";
    }
};

TEST_F(ExportRobustness, LinksAtCsvNamesAreReplacedAndWhatTheyPointToIsKept) {
    const ResultSetGenerator generator(onePathPairs({pointToSet(1, 3)}));
    const std::string directory = generate(generator, "links");
    const std::string outside = makeDir("outside") + "/keep.txt";
    save("outside/keep.txt", {'k', 'e', 'e', 'p'});
    const std::string pathFile = directory + "/paths.pair00.pts000000-000002.bin";
    const std::string pathBytes = readText(pathFile);
    fs::create_symlink(outside, csvName(directory, 1, 1));
    fs::create_hard_link(outside, csvName(directory, 1, 2));
    fs::create_symlink(pathFile, csvName(directory, 1, 3));  // the directory's own input

    const rayfold::test::Outcome run = runRayfold({directory});
    const rayfold::test::ExpectedExport expected = ExportModel(generator, directory).expected();
    EXPECT_EQ(run.out, runHead({directory}) +
                           loadedLines(directory, directory + "/results.bin.idx") + expected.out +
                           "\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(csvFilesIn(directory), expected.files);
    for (uint32_t point = 1; point <= 3; ++point) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(csvName(directory, 1, point))));
    }
    EXPECT_EQ(readText(outside), "keep");
    EXPECT_EQ(readText(pathFile), pathBytes);
}

// A re-run leaves a file that already holds its bytes as it is, but a link at the name is
// replaced even when what it points to holds the same bytes.
TEST_F(ExportRobustness, RerunKeepsIdenticalFilesAndStillReplacesLinks) {
    const ResultSetGenerator generator(onePathPairs({pointToSet(1, 3)}));
    const std::string directory = generate(generator, "rerun");
    ASSERT_EQ(runRayfold({directory}).status, 0);
    const auto written = csvFilesIn(directory);
    const std::string kept = csvName(directory, 1, 1);
    const std::string hardLinked = csvName(directory, 1, 2);
    const std::string symlinked = csvName(directory, 1, 3);
    const std::string outside = makeDir("outside") + "/same.csv";
    fs::copy_file(hardLinked, outside);
    fs::remove(hardLinked);
    fs::create_hard_link(outside, hardLinked);
    const std::string outsideToo = path("outside/same-too.csv");
    fs::copy_file(symlinked, outsideToo);
    fs::remove(symlinked);
    fs::create_symlink(outsideToo, symlinked);
    const auto inodeOf = [](const std::string& name) {
        struct stat info {};
        ::lstat(name.c_str(), &info);
        return info.st_ino;
    };
    const auto keptInode = inodeOf(kept);
    const auto outsideInode = inodeOf(outside);

    EXPECT_EQ(runRayfold({directory}).status, 0);
    EXPECT_EQ(csvFilesIn(directory), written);
    EXPECT_EQ(inodeOf(kept), keptInode);
    EXPECT_NE(inodeOf(hardLinked), outsideInode);
    EXPECT_EQ(fs::hard_link_count(outside), 1u);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(symlinked)));
    EXPECT_TRUE(hiddenNamesIn(directory).empty());
}

// Set ids 1 and 65537 give the same names: the second pair must not replace the first's files.
TEST_F(ExportRobustness, NamesWrittenForAnotherPairAreNotOverwritten) {
    GeneratorOptions options = onePathPairs({pointToSet(1, 2), pointToSet(65537, 2)});
    options.pathIdText = [](size_t, uint32_t) { return std::optional<std::string>(); };
    const ResultSetGenerator generator(options);
    const std::string directory = generate(generator, "shared");
    const rayfold::test::Outcome run = runRayfold({directory});

    std::string warnings[2];
    std::string first;
    for (uint32_t point = 1; point <= 2; ++point) {
        warnings[point - 1] = "    Warning: Path ids file " + directory +
                              "/pathids.txSet001.txPt001.rxSet002.rxPt00" + std::to_string(point) +
                              ".p2m does not exist or could not be opened. No path interaction "
                              "strings will be exported.\n";
        first +=
            warnings[point - 1] + "    Writing CSV file: " + csvName(directory, 1, point) + "\n";
    }
    std::string second;
    std::string reasons;
    for (uint32_t point = 1; point <= 2; ++point) {
        const std::string csv = csvName(directory, 1, point);
        second += warnings[point - 1] + "    Writing CSV file: " + csv +
                  "\n    Error: Unable to write CSV file: " + csv + "\n";
        reasons += "rayfold: " + csv + ": written earlier in this run for txSet 1\n";
    }
    EXPECT_EQ(run.out,
              runHead({directory}) + loadedLines(directory, directory + "/results.bin.idx") +
                  "  Processing binary paths file: paths.pair00.pts000000-000001.bin\n" + first +
                  "  Processing binary paths file: paths.pair01.pts000000-000001.bin\n" + second +
                  "  Error: Unable to write CSV files for: " + directory + "\n\n");
    EXPECT_EQ(run.err, reasons);
    EXPECT_EQ(run.status, 1);
    for (uint32_t point = 1; point <= 2; ++point) {
        EXPECT_EQ(readText(csvName(directory, 1, point)),
                  ExportModel::csvText({onePath(1e-9 * point)}, {}, 0, 0));
    }
}

// A header that claims 65535 elements and instances for points that do hold paths: each
// point's list is then unreadable, which must be said once per point, not per combination.
TEST_F(ExportRobustness, ClaimedCountsOfAPointWithPathsCostOneLine) {
    const ResultSetGenerator generator(onePathPairs({pointToSet(1, 3)}));
    const std::string directory = generate(generator, "claims");
    const std::string pathFile = directory + "/paths.pair00.pts000000-000002.bin";
    std::string bytes = readText(pathFile);
    // First point 0, last point 2, then the element and instance counts 1, 1, 1.
    const std::string counts("\0\0\0\0\2\0\0\0\1\0\1\0\1\0", 14);
    const size_t at = bytes.find(counts);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(counts, at + 1), std::string::npos);
    bytes.replace(at + 8, 6, std::string(6, '\xFF'));
    save("claims/paths.pair00.pts000000-000002.bin",
         std::vector<uint8_t>(bytes.begin(), bytes.end()));

    // A walk over every claimed combination would flood the output: it goes to a file of
    // bounded size instead of this process's memory.
    const std::string outFile = path("claims.out");
    rayfold::test::Outcome run = runRayfold({directory}, {}, [&outFile] {
        const int fd = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::close(fd);
        const rlimit limit{1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    run.out = readText(outFile);
    std::string lines;
    for (int point = 0; point < 3; ++point) {
        lines += "    Error: Unable to retrieve CIR data for rx point " + std::to_string(point) +
                 "; exiting.\n";
    }
    EXPECT_EQ(run.out, runHead({directory}) +
                           loadedLines(directory, directory + "/results.bin.idx") +
                           "  Processing binary paths file: paths.pair00.pts000000-000002.bin\n" +
                           lines + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(occurrences(run.err, "rayfold: " + pathFile + ": "), 3u) << run.err;
    EXPECT_TRUE(csvFilesIn(directory).empty());
}

// The pair's counts come from the file of its first point: when that header claims 65535
// elements and instances, a point of another file holding one of each lacks billions of
// combinations. They are said once for the point, and the combination its file holds is
// still written.
TEST_F(ExportRobustness, CombinationsAPointsFileLacksCostOneLine) {
    GeneratorOptions options = onePathPairs({pointToSet(1, 2)});
    options.receiverPoints = 2;
    options.pointsPerFile = 1;
    const ResultSetGenerator generator(options);
    const std::string directory = generate(generator, "lacks");
    const std::string first = directory + "/paths.pair00.pts000000-000000.bin";
    std::string bytes = readText(first);
    // First point 0, last point 0, then the element and instance counts 1, 1, 1.
    const std::string counts("\0\0\0\0\0\0\0\0\1\0\1\0\1\0", 14);
    const size_t at = bytes.find(counts);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at + 8, 6, std::string(6, '\xFF'));
    save("lacks/paths.pair00.pts000000-000000.bin",
         std::vector<uint8_t>(bytes.begin(), bytes.end()));

    const rayfold::test::Outcome run = runRayfold({directory});
    // Once per walk of the pair (each of its path file entries walks it).
    const size_t walks = occurrences(run.out, "  Processing binary paths file: ");
    ASSERT_GE(walks, 1u);
    for (int point = 0; point < 2; ++point) {
        EXPECT_EQ(occurrences(run.out, "    Error: Unable to retrieve CIR data for rx point " +
                                           std::to_string(point) + "; exiting.\n"),
                  walks)
            << run.out;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("rayfold: " + directory +
                           "/paths.pair00.pts000001-000001.bin: holds 1 tx elements, 1 rx "
                           "elements and 1 instances for rx point 1, fewer than the pair's "
                           "65535, 65535 and 65535\n"),
              std::string::npos)
        << run.err;
    const std::map<std::string, std::string> written{
        {csvName(directory, 1, 2), ExportModel::csvText({onePath(2e-9)}, {{17, "Tx-R-Rx"}}, 0, 0)}};
    EXPECT_EQ(csvFilesIn(directory), written);
}

// A cut inside the last point's list: that point fails once for all its 8 combinations, the
// points before it are written, and the exit status says that something is missing.
TEST_F(ExportRobustness, PathFileCutShortFailsItsLastPointOnce) {
    GeneratorOptions options;
    options.receiverPoints = 3;
    options.pointsPerFile = 3;
    options.pairs = {pointToSet(1, 3)};
    options.paths = [](size_t, uint32_t) {
        GeneratedPath made = onePath(1e-9);
        made.elements.assign(4, made.elements[0]);
        for (auto& element : made.elements) {
            element.instances.push_back({2e-9, 0.25, 2e-6});
        }
        return std::vector<GeneratedPath>{made};
    };
    const ResultSetGenerator generator(options);
    const std::string directory = generate(generator, "cut");
    const std::string pathFile = directory + "/paths.pair00.pts000000-000002.bin";
    fs::resize_file(pathFile, fs::file_size(pathFile) - 30);

    const rayfold::test::Outcome run = runRayfold({directory});
    const std::string line = "    Error: Unable to retrieve CIR data for rx point 2; exiting.\n";
    EXPECT_EQ(occurrences(run.out, line), 1u) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - line.size() - 1), line + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(occurrences(run.err, "rayfold: " + pathFile + ": "), 1u) << run.err;
    EXPECT_EQ(csvFilesIn(directory).size(), 16u);
}

// A ".p2m" cut inside its last string, or one huge token (a sparse 6 GiB file), is damaged: the
// point is exported without interaction strings, and the next directory is still processed.
TEST_F(ExportRobustness, DamagedIdentifierFilesAreTreatedAsMissing) {
    const ResultSetGenerator generator(onePathPairs({pointToSet(1, 3)}));
    const std::string directory = generate(generator, "damaged");
    const std::string cut = directory + "/pathids.txSet001.txPt001.rxSet002.rxPt001.p2m";
    save("damaged/pathids.txSet001.txPt001.rxSet002.rxPt001.p2m",
         {'1', '7', ' ', 'T', 'x', '-', 'R'});
    const std::string huge = directory + "/pathids.txSet001.txPt001.rxSet002.rxPt002.p2m";
    ASSERT_EQ(::truncate(huge.c_str(), off_t{6} << 30), 0);
    const std::string next = generate(generator, "next");

    ExportModel model(generator, directory);
    model.idEntries = [](size_t, uint32_t point) {
        return point < 2 ? std::optional<IdEntries>()
                         : std::optional<IdEntries>(IdEntries{{17, "Tx-R-Rx"}});
    };
    const rayfold::test::ExpectedExport expected = model.expected();
    const rayfold::test::ExpectedExport expectedNext = ExportModel(generator, next).expected();
    const rayfold::test::Outcome run = runRayfold({directory, next});
    EXPECT_EQ(run.out, runHead({directory, next}) +
                           loadedLines(directory, directory + "/results.bin.idx") + expected.out +
                           loadedLines(next, next + "/results.bin.idx") + expectedNext.out + "\n");
    EXPECT_EQ(run.status, 0);  // warnings only
    EXPECT_EQ(run.err, "rayfold: " + cut + ": ends inside its last token\nrayfold: " + huge +
                           ": token longer than 4096 bytes\n");
    EXPECT_EQ(csvFilesIn(directory), expected.files);
    EXPECT_EQ(csvFilesIn(next), expectedNext.files);
}

// A comma or a double quote in a ".p2m" token (a flipped byte does it) would split the row of an
// unquoted field: the string is quoted, and the row is the clean one's in every other byte.
TEST_F(ExportRobustness, InteractionStringsWithCommasOrQuotesStayOneField) {
    const auto withText = [](const char* text) {
        GeneratorOptions options = onePathPairs({pointToSet(1, 1)});
        options.pathIdText = [text](size_t, uint32_t) { return std::optional<std::string>(text); };
        return ResultSetGenerator(options);
    };
    const std::string clean = generate(withText("17 Tx-R-Rx\n"), "clean");
    const std::string odd = generate(withText("17 Tx-R,\"D\"-Rx\n"), "odd");
    const rayfold::test::Outcome run = runRayfold({clean, odd});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string expected = readText(csvName(clean, 1, 1));
    const std::string field = ",Tx-R-Rx,";
    ASSERT_NE(expected.find(field), std::string::npos) << expected;
    expected.replace(expected.find(field), field.size(), ",\"Tx-R,\"\"D\"\"-Rx\",");
    EXPECT_EQ(readText(csvName(odd, 1, 1)), expected);
}

// A size limit must neither kill the run (SIGXFSZ) nor cut or remove the files an earlier run
// wrote.
TEST_F(ExportRobustness, SizeLimitFailsEachFileAndKeepsTheEarlierOnes) {
    const ResultSetGenerator generator(onePathPairs({pointToSet(1, 2)}));
    const std::string directory = generate(generator, "limit");
    ASSERT_EQ(runRayfold({directory}).status, 0);
    // Earlier files that differ from what the run writes, so that each must be rewritten.
    for (const auto& [name, bytes] : csvFilesIn(directory)) {
        std::ofstream(name, std::ios::app) << "#earlier\n";
    }
    const auto earlier = csvFilesIn(directory);
    ASSERT_EQ(earlier.size(), 2u);
    for (const auto& [name, bytes] : earlier) {
        ASSERT_GT(bytes.size(), 120u);
    }

    const rayfold::test::Outcome run = runRayfold({directory}, {}, [] {
        const rlimit limit{120, 120};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(run.status, 1);
    std::string reasons;
    for (const auto& [name, bytes] : earlier) {
        EXPECT_NE(run.out.find("    Writing CSV file: " + name +
                               "\n    Error: Unable to write CSV file: " + name + "\n"),
                  std::string::npos)
            << run.out;
        reasons += "rayfold: " + name + ": File too large\n";
    }
    EXPECT_EQ(run.err, reasons);
    EXPECT_NE(run.out.find("  Error: Unable to write CSV files for: " + directory + "\n"),
              std::string::npos);
    EXPECT_EQ(csvFilesIn(directory), earlier);
    EXPECT_TRUE(hiddenNamesIn(directory).empty());
}

TEST_F(ExportRobustness, AReaderThatCannotBeBuiltNamesTheFileAtFault) {
    const ResultSetGenerator generator(onePathPairs({pointToSet(1, 2)}));
    const std::string directory = generate(generator, "noreader");
    fs::remove(directory + "/run.inst");
    const rayfold::test::Outcome run = runRayfold({directory});
    EXPECT_EQ(run.out, runHead({directory}) +
                           loadedLines(directory, directory + "/results.bin.idx") +
                           "  Processing binary paths file: paths.pair00.pts000000-000001.bin\n"
                           "  Error: Unable to write CSV files for: " +
                           directory + "\n\n");
    // The reader's own reason, after the file it names; its wording is the reader's.
    const std::string prefix = "rayfold: " + directory + "/run.inst: ";
    EXPECT_EQ(run.err.substr(0, prefix.size()), prefix);
    EXPECT_GT(run.err.size(), prefix.size() + 1);
    EXPECT_EQ(occurrences(run.err, "\n"), 1u);
    EXPECT_EQ(run.err.back(), '\n');
    EXPECT_EQ(run.status, 1);
}

// An index entry of a kind that no path results file has would name its ".p2m" files by the
// wrong kind. The directory fails there, naming the index and the entry.
TEST_F(ExportRobustness, AnIndexEntryOfUnknownKindFailsTheDirectory) {
    const ResultSetGenerator generator(onePathPairs({pointToSet(1, 2), pointToSet(3, 2)}));
    const std::string directory = generate(generator, "kind");
    const std::string index = directory + "/results.bin.idx";
    const std::string entry = "paths.pair01.pts000000-000001.bin";
    // After the entry's name: ids, point, two spare ints, then the kind.
    patchIndexEntry("kind", entry, 20, std::string("\x54\0\0\0", 4));

    const rayfold::test::Outcome run = runRayfold({directory});
    EXPECT_EQ(run.status, 1);
    const std::string failure = "  Processing binary paths file: " + entry +
                                "\n  Error: Unable to write CSV files for: " + directory + "\n\n";
    ASSERT_GE(run.out.size(), failure.size());
    EXPECT_EQ(run.out.substr(run.out.size() - failure.size()), failure);
    EXPECT_EQ(run.err, "rayfold: " + index + ": lists " + entry +
                           " as kind 84, which no path results file has\n");
    EXPECT_EQ(csvFilesIn(directory).count(csvName(directory, 1, 1)), 1u);
}

// An index entry of a path type no reader takes is passed over: its points are not exported,
// which a warning on standard error says, naming the entry; the rest of the pair is exported
// and the run succeeds. In every form of the run.
TEST_F(ExportRobustness, AnIndexEntryOfAnotherPathTypeIsPassedOverWithAWarning) {
    const struct {
        const char* name;
        std::string type;  // the byte written, and as the warning shows it
        std::string shown;
        std::vector<std::string> options;
    } cases[] = {
        {"letter", "z", "z", {}},
        {"byte", "\xC4", "\\xc4", {}},
        {"jobs", "z", "z", {"-j", "2"}},
        {"hdf5", "z", "z", {"--format", "hdf5"}},
    };
    for (const auto& c : cases) {
        GeneratorOptions options = onePathPairs({pointToSet(1, 2)});
        options.pointsPerFile = 1;
        const std::string directory = generate(ResultSetGenerator(options), c.name);
        const std::string index = directory + "/results.bin.idx";
        const std::string entry = "paths.pair00.pts000001-000001.bin";
        // After the entry's name: ids, point, two spare ints, the kind, then the type.
        patchIndexEntry(c.name, entry, 24, c.type);

        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--summary", directory + "/summary.json", directory});
        const rayfold::test::Outcome run = runRayfold(arguments);
        EXPECT_EQ(run.status, 0) << c.name << run.out;
        EXPECT_EQ(run.err, "rayfold: " + index + ": passes over " + entry + ": path entry type '" +
                               c.shown + "' is not one rayfold reads\n")
            << c.name;
        // Counted once, in the directory's and the run's warnings.
        EXPECT_EQ(occurrences(readText(directory + "/summary.json"), "\"warnings\": 1"), 2u)
            << c.name;
        if (c.options.empty() || c.options[0] == "-j") {
            const std::map<std::string, std::string> written{
                {csvName(directory, 1, 1),
                 ExportModel::csvText({onePath(1e-9)}, {{17, "Tx-R-Rx"}}, 0, 0)}};
            EXPECT_EQ(csvFilesIn(directory), written) << c.name;
        }
    }
}

}  // namespace
