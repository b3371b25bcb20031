// The export on several workers and in parts: what it prints and writes against one worker.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ExportModel.h"
#include "support/RunRayfold.h"
#include "support/TestFiles.h"
#include "writer/ResultSetGenerator.h"

namespace {

using rayfold::test::csvFilesIn;
using rayfold::test::Outcome;
using rayfold::test::runRayfold;
using tarvix::writer::Compression;
using tarvix::writer::FileForms;
using tarvix::writer::GeneratorOptions;
using tarvix::writer::ResultSetGenerator;

class ParallelExport : public rayfold::test::TempDirTest {
  protected:
    // Two generated directories and a missing one: every pair kind, legacy and gzip files,
    // missing identifier files, a CSV name taken by a directory, and pairs whose 600 points
    // lie in path files of 260, so that they are cut into ranges.
    std::vector<std::string> makeSets() {
        GeneratorOptions big;
        // Files of 260 points split the 600 into 260, 260 and 80, so neither the ends of files nor
        // the ends of ranges need to fall together.
        big.receiverPoints = 600;
        big.pointsPerFile = 260;
        big.txElements = 2;
        big.rxElements = 1;
        big.instances = 1;
        big.maxPathsPerPoint = 3;
        big.forms = FileForms::Mixed;
        big.compression = Compression::Mixed;
        big.missingPathIdFiles = {{0, 3}, {1, 300}, {2, 599}};
        const ResultSetGenerator first(big);
        first.write(makeDir("first"));
        // A directory standing where a CSV file belongs keeps that file from being created, which
        // gives the run an output error to report. Point 270 lies in the second path file, as the
        // first ends at point 259.
        std::filesystem::create_directory(
            rayfold::test::ExportModel(first, path("first")).csvPath(0, 270, 1, 0, 0));
        GeneratorOptions small;
        small.seed = 9;
        small.forms = FileForms::Legacy;
        ResultSetGenerator(small).write(makeDir("second"));
        // The missing directory stands in the middle, so the run has to carry on with a good one
        // after failing.
        return {path("first"), path("missing"), path("second")};
    }

    std::map<std::string, std::string> filesOf(const std::vector<std::string>& directories) {
        std::map<std::string, std::string> files;
        for (const std::string& directory : directories) {
            // The missing directory is passed over, as there is nothing in it to list. The keys
            // are full paths, so merging the directories' maps loses no file.
            if (std::filesystem::is_directory(directory)) {
                files.merge(csvFilesIn(directory));
            }
        }
        return files;
    }

    // Clears one run's output so that files found after the next run must have been written by it.
    void removeFiles(const std::map<std::string, std::string>& files) {
        for (const auto& [name, bytes] : files) {
            std::filesystem::remove(name);
        }
    }
};

TEST_F(ParallelExport, EightWorkersSayAndWriteWhatOneDoes) {
    const std::vector<std::string> directories = makeSets();
    // The values at positions 1 and 3, the worker count and the summary path, are overwritten
    // below for the second run; the options must stay ahead of the directories for that to hold.
    std::vector<std::string> arguments = {"-j", "1", "--summary", path("one.json")};
    arguments.insert(arguments.end(), directories.begin(), directories.end());
    const Outcome one = runRayfold(arguments);
    const auto oneFiles = filesOf(directories);
    // Makes sure there was plenty of work to share out, so that the comparison means something.
    ASSERT_GT(oneFiles.size(), 1000u);
    removeFiles(oneFiles);

    arguments[1] = "8";
    arguments[3] = path("eight.json");
    const Outcome eight = runRayfold(arguments);

    EXPECT_EQ(one.status, 1);  // the missing directory and the blocked name
    EXPECT_EQ(eight.status, one.status);
    // EXPECT_TRUE keeps a failure from printing the whole of both outputs.
    EXPECT_TRUE(eight.out == one.out);
    EXPECT_EQ(eight.err, one.err);
    EXPECT_TRUE(filesOf(directories) == oneFiles);
    // The summaries differ only in the seconds each directory took.
    auto withoutSeconds = [](std::string text) {
        std::string kept;
        for (size_t at = 0; at < text.size();) {
            // Takes one line with its line feed at a time. For a last line without one, find gives
            // npos, the minimum falls back to size - 1, and end becomes size: in "a\nb" the ends
            // are 2 and then 3, which stops the loop.
            const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
            if (text.compare(at, end - at, "seconds") != 0 &&
                text.substr(at, end - at).find("\"seconds\"") == std::string::npos) {
                kept.append(text, at, end - at);
            }
            at = end;
        }
        return kept;
    };
    EXPECT_EQ(withoutSeconds(rayfold::test::readText(path("eight.json"))),
              withoutSeconds(rayfold::test::readText(path("one.json"))));
}

TEST_F(ParallelExport, ShardsTogetherWriteOneFullRunEachFileOnce) {
    const std::vector<std::string> directories = makeSets();
    auto run = [&](const std::string& output, std::vector<std::string> options) {
        // The options are a copy for each call, so what is appended here does not build up between
        // runs. Every run has an output folder of its own, and the generated sets stay free of
        // results.
        options.insert(options.end(), {"-o", path(output)});
        options.insert(options.end(), directories.begin(), directories.end());
        return runRayfold(options);
    };
    EXPECT_EQ(run("full", {"-j", "1"}).status, 1);
    const auto full = csvFilesIn(path("full/first"));
    auto fullSecond = csvFilesIn(path("full/second"));
    ASSERT_FALSE(full.empty());

    std::map<std::string, std::string> first;
    std::map<std::string, std::string> second;
    // The first character of each part is its number and names its folder and summary: "2/3"
    // writes to "part2" and "part2.json".
    for (const char* part : {"1/3", "2/3", "3/3"}) {
        SCOPED_TRACE(part);
        const std::string output = std::string("part") + part[0];
        const Outcome shard = run(output, {"--shard", part, "--summary", path(output + ".json")});
        // Whether a part ends with 0 or 1 depends on whether the missing directory or the blocked
        // name falls to it, so only the usage error is ruled out.
        EXPECT_NE(shard.status, 2);
        for (auto [folder, into] : {std::pair{"/first", &first}, std::pair{"/second", &second}}) {
            for (auto& [name, bytes] : csvFilesIn(path(output) + folder)) {
                // Cutting off the output folder turns ".../part2/first/x.csv" into "/first/x.csv",
                // so a file written by two parts would show up as the same key.
                const std::string relative = name.substr(path(output).size());
                EXPECT_EQ(into->count(relative), 0u) << relative << " written by two parts";
                (*into)[relative] = bytes;
            }
        }
        const std::string summary = rayfold::test::readText(path(output + ".json"));
        EXPECT_NE(summary.find("\"index\": " + std::string(1, part[0])), std::string::npos);
    }
    auto relativeTo = [&](const std::map<std::string, std::string>& files) {
        std::map<std::string, std::string> relative;
        for (const auto& [name, bytes] : files) {
            relative[name.substr(path("full").size())] = bytes;
        }
        return relative;
    };
    // Equality with the full run shows that no file is missing or added and that the bytes agree;
    // with the check for duplicates above, each file was written by exactly one part.
    EXPECT_TRUE(first == relativeTo(full));
    EXPECT_TRUE(second == relativeTo(fullSecond));
}

// A pair in one path file, or in two, is cut into ranges inside its files, plain or gzip: each
// range's reader starts where its range does, yet the files and the lines (the note of each
// legacy file, the warnings of missing identifier files) are those of one worker; two parts of
// the run share the pair's files.
TEST_F(ParallelExport, PairCutInsideItsFiles) {
    struct Case {
        const char* name;
        Compression compression;
        // With 2000 points in the pair, 2000 per file gives a single file and 1000 gives two.
        uint32_t pointsPerFile;
    } cases[] = {{"one-plain", Compression::Plain, 2000}, {"two-gzip", Compression::Gzip, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorOptions options;
        options.pairs = {{1, 1, 2, 0, 2000, {}, {}, {}}};
        options.pointsPerFile = c.pointsPerFile;
        options.rxElements = 1;
        options.instances = 1;
        options.maxPathsPerPoint = 3;
        options.forms = FileForms::Legacy;
        options.compression = c.compression;
        // The gaps are at the first point, inside the pair and at its last point. With two files,
        // points 0 and 700 lie in the first and 1999 in the second.
        options.missingPathIdFiles = {{0, 0}, {0, 700}, {0, 1999}};
        const std::string directory = makeDir(c.name);
        ResultSetGenerator(options).write(directory);
        const Outcome one = runRayfold({"-j", "1", "-o", path("j1"), directory});
        const Outcome four = runRayfold({"-j", "4", "-o", path("j4"), directory});
        EXPECT_EQ(one.status, 0) << one.out;
        EXPECT_EQ(four.status, one.status);
        // The output folders differ, and so do the lines that name them.
        std::string expected = one.out;
        // The search resumes at the replaced text, which ends because the "j4" path does not
        // contain the "j1" path.
        for (size_t at = 0; (at = expected.find(path("j1"), at)) != std::string::npos;) {
            expected.replace(at, path("j1").size(), path("j4"));
        }
        EXPECT_TRUE(four.out == expected);
        EXPECT_EQ(four.err, one.err);
        const std::string name = std::filesystem::path(directory).filename().string();
        const auto oneFiles = csvFilesIn(path("j1/" + name));
        auto fourFiles = csvFilesIn(path("j4/" + name));
        ASSERT_GT(oneFiles.size(), 2000u);
        EXPECT_EQ(fourFiles.size(), oneFiles.size());
        // Together with the equal sizes, finding every file of one run in the other proves the two
        // sets the same. The count is tested first, because operator[] would add an empty entry
        // for a missing name.
        for (const auto& [file, bytes] : oneFiles) {
            const std::string other = path("j4") + file.substr(path("j1").size());
            EXPECT_TRUE(fourFiles.count(other) == 1 && fourFiles[other] == bytes) << other;
        }
        for (const char* part : {"1/2", "2/2"}) {
            const std::string out = path(std::string("part") + part[0]);
            EXPECT_EQ(runRayfold({"--shard", part, "-o", out, directory}).status, 0);
            const size_t written = csvFilesIn(out + "/" + name).size();
            // Each part must write some of the files but not all of them. As the set holds a
            // single pair, this shows that the pair itself is divided between the parts.
            EXPECT_GT(written, 0u) << part;
            EXPECT_LT(written, oneFiles.size()) << part;
        }
    }
}

TEST_F(ParallelExport, BadWorkerCountsAndPartsAreUsageErrors) {
    ResultSetGenerator(GeneratorOptions{}).write(makeDir("set"));
    // The cases cover zero, words, a worker count above the limit, a part number of zero or beyond
    // the number of parts, a part without a slash, no parts at all, trailing or negative input, an
    // empty value and an option given twice.
    const std::vector<std::vector<std::string>> cases = {
        {"-j", "0"},         {"-j", "many"},      {"--jobs", "1025"}, {"--shard", "0/3"},
        {"--shard", "4/3"},  {"--shard", "3"},    {"--shard", "1/0"}, {"--shard", "a/b"},
        {"--shard", "1/3/"}, {"--shard", "-1/3"}, {"--shard", ""},    {"-j", "2", "-j", "3"},
    };
    // Taken by value so that the directory can be appended. It is a valid set, so only the options
    // can be the cause of the error.
    for (std::vector<std::string> arguments : cases) {
        SCOPED_TRACE(arguments[0] + " " + arguments[1]);
        arguments.push_back(path("set"));
        const Outcome run = runRayfold(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("rayfold: "), std::string::npos);
    }
    // None of the refused runs may have exported anything before it noticed the bad option.
    EXPECT_TRUE(csvFilesIn(path("set")).empty());
}

}  // namespace
