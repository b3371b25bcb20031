/*
 * Checks the command line of rayfold from two sides: parse() hands arguments straight to the
 * parser and looks at the CommandLine it returns, while runRayfold() runs the program and looks at
 * its exit status, standard output and standard error. Bad arguments go through both, so that the
 * parser's verdict and what a user sees stay in step. Tests that need real directories build them
 * in a temporary folder first and then run with that folder as second argument, which lets them
 * name directories by relative paths. The last test checks the naming of output folders, on which
 * the refusal of clashing directories rests.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QStringList>

#include "app/cli/Options.h"
#include "app/run/OutputFolders.h"
#include "support/ExportModel.h"
#include "support/RunRayfold.h"
#include "support/TestFiles.h"
#include "writer/IndexWriter.h"
#include <rayfold/binary/BinaryIndex.h>

namespace {

using rayfold::CommandLine;
using rayfold::test::Outcome;
using rayfold::test::runRayfold;

// The bytes of an index with nothing set in it, saved as x.bin.idx where a test needs a directory
// that loads without any further files.
const std::vector<uint8_t> kEmptyIndex = tarvix::writer::indexBytes(
    tarvix::binary::BinaryIndex{}, tarvix::writer::PreambleForm::Current);

// Puts a program name in front, since the parser expects a list shaped like argv. An empty
// argument list thus still reaches it as one element.
CommandLine parse(const std::vector<std::string>& arguments) {
    QStringList list{QStringLiteral("rayfold")};
    for (const std::string& argument : arguments) {
        list << QString::fromStdString(argument);
    }
    return rayfold::parseCommandLine(list);
}

// Gives these tests the temporary folder dir_ and the helpers path(), makeDir() and save() that
// work inside it.
class CommandLineRun : public rayfold::test::TempDirTest {};

TEST_F(CommandLineRun, UsageErrorsSayWhyReadNothingAndExitTwo) {
    // A results directory that a run would export and an output folder it would create: a
    // usage error must touch neither.
    makeDir("res");
    save("res/x.bin.idx", kEmptyIndex);
    // Two directories with the same last name under different parents, for the case where one
    // output folder would have to hold both as 'x'.
    makeDir("a/x");
    makeDir("b/x");
    const std::string summary = path("s.json");
    const std::string out = path("out");
    // The arguments are kept as the case states them; the loop works on a copy, because parse()
    // needs them later without the added summary option.
    struct Case {
        std::vector<std::string> arguments;
        std::string reason;  // the first line on standard error, after "rayfold: "
    } cases[] = {
        {{"--frobnicate", "res"}, "Unknown option 'frobnicate'."},
        {{"-z", "res"}, "Unknown option 'z'."},
        {{"res", "-o"}, "Missing value after '-o'."},
        {{"res", "--summary"}, "Missing value after '--summary'."},
        {{"--quiet=yes", "res"}, "Unexpected value after '--quiet'."},
        {{"-o", "", "res"}, "option '--output' needs a non-empty directory name"},
        {{"--summary=", "res"}, "option '--summary' needs a non-empty file name"},
        {{"-o", out, "--output", out, "res"}, "option '--output' given more than once"},
        {{"--progress", "--no-progress", "res"},
         "options '--progress' and '--no-progress' exclude each other"},
        {{"-q", "--summary", summary}, "no results directory given"},
        {{"--"}, "no results directory given"},
        {{"-o", out, "a/x", "b/x/"},
         "results directories 'a/x' and 'b/x/' would both write into 'x'"},
        {{"-o", out, "/"}, "results directory '/' has no folder name to write into"},
        {{"--format", "HDF5", "res"},
         "option '--format' takes csv, hdf5, stats or channels, not 'HDF5'"},
        {{"--format=", "res"}, "option '--format' needs a non-empty value"},
        {{"--format", "csv", "--format=hdf5", "res"}, "option '--format' given more than once"},
        {{"res", "--format"}, "Missing value after '--format'."},
        // The channels form's grid: both, only with it, within range.
        {{"--subcarriers", "64", "res"}, "option '--subcarriers' needs '--format channels'"},
        {{"--format", "stats", "--spacing", "15e3", "res"},
         "option '--spacing' needs '--format channels'"},
        {{"--format", "channels", "res"},
         "option '--format channels' needs '--subcarriers' and '--spacing'"},
        {{"--format", "channels", "--subcarriers", "64", "res"},
         "option '--format channels' needs '--subcarriers' and '--spacing'"},
        {{"--format", "channels", "--spacing", "15000", "res"},
         "option '--format channels' needs '--subcarriers' and '--spacing'"},
        {{"--format", "channels", "--subcarriers", "0", "--spacing", "1", "res"},
         "option '--subcarriers' needs a number of subcarriers from 1 to 65536, not '0'"},
        {{"--format", "channels", "--subcarriers", "65537", "--spacing", "1", "res"},
         "option '--subcarriers' needs a number of subcarriers from 1 to 65536, not '65537'"},
        {{"--format", "channels", "--subcarriers", "-4", "--spacing", "1", "res"},
         "option '--subcarriers' needs a number of subcarriers from 1 to 65536, not '-4'"},
        {{"--format", "channels", "--subcarriers", "2.5", "--spacing", "1", "res"},
         "option '--subcarriers' needs a number of subcarriers from 1 to 65536, not '2.5'"},
        {{"--format", "channels", "--subcarriers", "4", "--spacing", "0", "res"},
         "option '--spacing' needs a finite subcarrier spacing in Hz above 0, not '0'"},
        {{"--format", "channels", "--subcarriers", "4", "--spacing", "-15e3", "res"},
         "option '--spacing' needs a finite subcarrier spacing in Hz above 0, not '-15e3'"},
        {{"--format", "channels", "--subcarriers", "4", "--spacing", "inf", "res"},
         "option '--spacing' needs a finite subcarrier spacing in Hz above 0, not 'inf'"},
        {{"--format", "channels", "--subcarriers", "4", "--spacing", "nan", "res"},
         "option '--spacing' needs a finite subcarrier spacing in Hz above 0, not 'nan'"},
        {{"--format", "channels", "--subcarriers", "4", "--spacing", "15kHz", "res"},
         "option '--spacing' needs a finite subcarrier spacing in Hz above 0, not '15kHz'"},
        {{"--format", "channels", "--subcarriers", "4", "--subcarriers", "8", "--spacing", "1",
          "res"},
         "option '--subcarriers' given more than once"},
    };
    for (const Case& c : cases) {
        // With a summary asked for, unless the case is about that option.
        std::vector<std::string> arguments = c.arguments;
        // rfind with position 0 is a prefix test, so it finds both spellings, "--summary" and
        // "--summary=".
        const bool aboutSummary = std::any_of(arguments.begin(), arguments.end(),
                                              [](auto& a) { return a.rfind("--summary", 0) == 0; });
        if (!aboutSummary) {
            // Goes in front because the end is not neutral: after {"res", "-o"} the added
            // "--summary" would become the value of -o, and after {"--"} both words would be
            // directories.
            arguments.insert(arguments.begin(), {"--summary", summary});
        }
        SCOPED_TRACE(c.reason);
        const Outcome run = runRayfold(arguments, dir_);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // Compares the whole stream, so an extra message fails too. For -z it is "rayfold: Unknown
        // option 'z'.", a line end, then the hint about --help.
        EXPECT_EQ(run.err, "rayfold: " + c.reason + "\nTry 'rayfold --help'.\n");
        // Parsed without the added summary, which shows that the error comes from the case's own
        // arguments.
        EXPECT_EQ(parse(c.arguments).action, CommandLine::Action::UsageError);
    }
    // Looked at once after the loop: a file left behind by one of the runs is still there now.
    EXPECT_FALSE(std::filesystem::exists(summary));
    EXPECT_FALSE(std::filesystem::exists(out));
    // Without -o the exports go beside their inputs, so res itself has to be searched as well as
    // the output folder.
    EXPECT_TRUE(rayfold::test::csvFilesIn(path("res")).empty());
}

TEST_F(CommandLineRun, DoubleDashEndsTheOptions) {
    // The directory is named like the quiet option, so the run can load it only if "--" really
    // stops option parsing.
    const std::string dashed = makeDir("-q");
    const std::string index = save("-q/x.bin.idx", kEmptyIndex);
    const Outcome run = runRayfold({"--", "-q"}, dir_);
    // The full normal output is expected. Had -q been read as an option, these lines would be held
    // back and no directory would be left to load.
    EXPECT_EQ(run.out,
              rayfold::test::runHead({"-q"}) + rayfold::test::loadedLines("-q", index) + "\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Options may still come before it, and a directory named "--" after it.
    const CommandLine line = parse({"-q", "--", "--", "-o"});
    ASSERT_EQ(line.action, CommandLine::Action::Run);
    EXPECT_TRUE(line.quiet);
    EXPECT_EQ(line.directories, (std::vector<std::string>{"--", "-o"}));
}

TEST(CommandLine, OptionsReachTheRun) {
    // Mixes the accepted spellings: -qo is -q and -o in one word, with "out" as the value of -o,
    // and options stand between the directories, which must keep their order.
    const CommandLine line = parse({"-qo", "out", "d1", "--summary=s.json", "--no-progress", "d2"});
    ASSERT_EQ(line.action, CommandLine::Action::Run);
    EXPECT_TRUE(line.quiet);
    EXPECT_EQ(line.run.outputDirectory, "out");
    EXPECT_EQ(line.summaryPath.toStdString(), "s.json");
    EXPECT_EQ(line.progress, rayfold::ProgressMode::Off);
    EXPECT_EQ(line.directories, (std::vector<std::string>{"d1", "d2"}));
    // No --format was given above, so this is the default.
    EXPECT_EQ(line.run.format, rayfold::OutputFormat::Csv);
    EXPECT_EQ(parse({"--format", "hdf5", "d"}).run.format, rayfold::OutputFormat::Hdf5);
    EXPECT_EQ(parse({"--format=csv", "d"}).run.format, rayfold::OutputFormat::Csv);
    EXPECT_EQ(parse({"--format", "stats", "d"}).run.format, rayfold::OutputFormat::Stats);
    const CommandLine channels =
        parse({"--format", "channels", "--subcarriers", "65536", "--spacing", "1.5e4", "d"});
    ASSERT_EQ(channels.action, CommandLine::Action::Run);
    EXPECT_EQ(channels.run.format, rayfold::OutputFormat::Channels);
    // 65536 is the largest count accepted; 65537 is among the usage errors above.
    EXPECT_EQ(channels.run.channelGrid.subcarriers, 65536u);
    EXPECT_EQ(channels.run.channelGrid.spacingHz, 15000.0);
    // The smallest count, with values joined by "=". Comparing 0.001 exactly works as long as the
    // text is rounded to the same double as the literal.
    EXPECT_EQ(parse({"--format=channels", "--subcarriers=1", "--spacing=0.001", "d"})
                  .run.channelGrid.spacingHz,
              0.001);
    EXPECT_EQ(parse({"--progress", "d"}).progress, rayfold::ProgressMode::On);
    // With neither progress option the mode is Auto, distinct from both On and Off.
    EXPECT_EQ(parse({"d"}).progress, rayfold::ProgressMode::Auto);
    // No arguments at all gives Usage, unlike options without a directory, such as -q alone, which
    // are a UsageError.
    EXPECT_EQ(parse({}).action, CommandLine::Action::Usage);
    // Without an output folder the same folder name twice is fine: each goes beside its inputs.
    EXPECT_EQ(parse({"a/x", "b/x"}).action, CommandLine::Action::Run);
}

TEST_F(CommandLineRun, HelpListsEveryOptionAndTheExitStatuses) {
    // A directory follows the flag to show that help wins: the run ends with status 0 although
    // that directory was never made.
    for (const char* flag : {"--help", "-h"}) {
        const Outcome run = runRayfold({flag, "ignored-directory"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind("Usage: rayfold [options] [--] results_directory", 0), 0u);
        // The last entry starts with a line end and has blanks around "--", so that it matches the
        // separator's own line and not the start of a longer option.
        for (const char* option :
             {"-h, --help", "--version", "-q, --quiet", "--progress", "--no-progress",
              "--summary FILE", "--format FORMAT", "--subcarriers N", "--spacing HZ",
              "-o, --output DIR", "\n  --  "}) {
            EXPECT_NE(run.out.find(option), std::string::npos) << option;
        }
        EXPECT_NE(run.out.find("Exit status:\n"
                               "  0  every directory was loaded and exported"),
                  std::string::npos);
        EXPECT_NE(run.out.find("\n  1  something could not be read or written\n"),
                  std::string::npos);
        EXPECT_NE(run.out.find("\n  2  usage error"), std::string::npos);
    }
}

TEST_F(CommandLineRun, VersionIsTheBannerLine) {
    const Outcome run = runRayfold({"--version"});
    EXPECT_EQ(run.out, rayfold::test::bannerLine() + "\n");
    EXPECT_EQ(run.status, 0);
}

TEST_F(CommandLineRun, OutputFolderNameIsTheDirectorysOwn) {
    // The expected name for ".", which has no name of its own and must be resolved against the
    // test's working directory.
    const std::string here = std::filesystem::current_path().filename().string();
    struct Case {
        const char* directory;
        std::string name;
    } cases[] = {
        {"runs/r1", "r1"},  {"runs/r1/", "r1"}, {"./r1", "r1"}, {"r1/.", "r1"},
        {"/data/r1", "r1"}, {"r1/x/..", "r1"},  {".", here},    {"/", ""},
    };
    // Trailing slashes and dot parts must not change the name: "r1/x/.." goes back up to r1. "/"
    // yields an empty name, the case refused with -o as having no folder name to write into.
    for (const Case& c : cases) {
        EXPECT_EQ(rayfold::outputFolderName(c.directory), c.name) << c.directory;
    }
    // The output folder joined with the directory's own name: the parent "runs" and the trailing
    // slash are dropped.
    EXPECT_EQ(rayfold::outputFolderOf("out", "runs/r1/"), "out/r1");
}

}  // namespace
