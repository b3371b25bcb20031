// The run as a library call, as a front end other than the command line makes it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run/Run.h"
#include "support/ExportModel.h"
#include "support/TestFiles.h"
#include "writer/ResultSetGenerator.h"

namespace {

using tarvix::writer::GeneratorOptions;
using tarvix::writer::ResultSetGenerator;

class RunCall : public rayfold::test::TempDirTest {};

// The missing directory comes first, so the report must keep the order of the arguments and still
// hold an entry for the one that failed.
TEST_F(RunCall, ReportsEachDirectoryWithoutAConsole) {
    GeneratorOptions options;
    options.receiverPoints = 3;
    options.pointsPerFile = 3;
    const ResultSetGenerator generator(options);
    const std::string good = makeDir("good");
    generator.write(good);
    rayfold::RunOptions runOptions;
    runOptions.outputDirectory = path("out");

    const rayfold::RunReport report = rayfold::run(runOptions, {path("missing"), good});

    // Fatal on a mismatch, because the lines below index both entries.
    ASSERT_EQ(report.directories.size(), 2u);
    EXPECT_FALSE(report.directories[0].loaded);
    EXPECT_TRUE(report.directories[1].exported);
    const auto files = rayfold::test::csvFilesIn(path("out/good"));
    // The model gets the output path, since the file names it predicts are full paths.
    EXPECT_EQ(files, rayfold::test::ExportModel(generator, path("out/good")).expected().files);
    EXPECT_EQ(report.directories[1].filesWritten, files.size());
    EXPECT_EQ(report.directories[1].pairs, generator.pairCount());
    EXPECT_EQ(report.exitStatus(), 1);
    // Repeats the export over the files already there: replacing them is no error, and without the
    // missing directory the status is 0.
    EXPECT_EQ(rayfold::run(runOptions, {good}).exitStatus(), 0);
}

}  // namespace
