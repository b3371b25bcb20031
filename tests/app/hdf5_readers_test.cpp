// paths.h5 read by the tools its users read it with: h5py (an independent reading of every
// number), and the README's own examples for Python and MATLAB, each where the tool is installed.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "support/ExportModel.h"
#include "support/RunRayfold.h"
#include "support/TestFiles.h"
#include "writer/ResultSetGenerator.h"

namespace {

namespace fs = std::filesystem;
using rayfold::test::csvFilesIn;
using rayfold::test::runRayfold;
using tarvix::writer::Compression;
using tarvix::writer::GeneratorOptions;
using tarvix::writer::ResultSetGenerator;

// Debian's interpreter, where python3-h5py is installed; not whichever python3 PATH finds.
const char kPython[] = "/usr/bin/python3";

// What a finished program left behind; status stays -1 unless run() puts an exit code in it, so a
// status of 0 means the program ended normally and reported success.
struct Ran {
    std::string output;  // standard output and standard error
    int status = -1;
};

// Starts the program in the given directory and blocks until it ends, for at most 300,000 ms,
// which is five minutes. A crash is reported as -1, since QProcess gives no meaningful exit code
// for one.
Ran run(const QString& program, const QStringList& arguments, const std::string& directory) {
    QProcess process;
    // With the channels merged, a Python traceback or a MATLAB error lands in output, which the
    // tests print when a status check fails.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(QString::fromStdString(directory));
    process.start(program, arguments);
    process.waitForFinished(300000);
    Ran result;
    result.output = process.readAll().toStdString();
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// Tells whether an import of the module succeeds, judged by the exit code, as Python ends with a
// non-zero one on an ImportError. The interpreter's existence is checked first, so no process is
// started where it is absent.
bool pythonHas(const char* module) {
    return fs::exists(kPython) &&
           run(kPython, {"-c", QStringLiteral("import %1").arg(module)}, "/").status == 0;
}

// The fenced code blocks of the README in the given language, in order.
std::vector<std::string> readmeBlocks(const std::string& language) {
    // If the README cannot be opened, the first getline fails and the result is empty, which the
    // callers' checks on the number of examples then catch.
    std::ifstream readme(RAYFOLD_SOURCE_DIR "/README.md");
    std::vector<std::string> blocks;
    std::string line;
    bool inside = false;
    while (std::getline(readme, line)) {
        // The whole line must equal the fence and language, so "```python" opens a block for
        // "python" while an indented fence or one with more words after it does not. The fences
        // themselves are not kept.
        if (!inside && line == "```" + language) {
            inside = true;
            blocks.emplace_back();
        } else if (inside && line == "```") {
            inside = false;
        } else if (inside) {
            blocks.back() += line + "\n";
        }
    }
    return blocks;
}

std::map<std::string, std::string> byFileName(const std::map<std::string, std::string>& files) {
    std::map<std::string, std::string> named;
    for (const auto& [path, text] : files) {
        // Dropping the folder lets the same file from two output folders compare equal. Two paths
        // ending in the same name would leave only the later one's text.
        named[fs::path(path).filename().string()] = text;
    }
    return named;
}

// A generated set exported both ways into dir_/results, which the README's examples name.
class Hdf5Readers : public rayfold::test::TempDirTest {
  protected:
    void SetUp() override {
        rayfold::test::TempDirTest::SetUp();
        GeneratorOptions options;
        // Seven is no multiple of three, so the points cannot all lie in full files, and the
        // readers also meet a short one.
        options.receiverPoints = 7;
        options.pointsPerFile = 3;
        options.compression = Compression::Gzip;
        options.missingPathIdFiles = {{0, 2}};
        results_ = makeDir("results");
        ResultSetGenerator(options).write(results_);
        // The CSV files of this first run are the expected values for the HDF5 file of the second.
        // A failed assertion in SetUp keeps the test body from running on half an export.
        ASSERT_EQ(runRayfold({results_}).status, 0);
        ASSERT_EQ(runRayfold({"--format", "hdf5", results_}).status, 0);
    }

    std::string results_;
};

// A script turns paths.h5 back into CSV files in a folder of its own, and these must match the
// exported ones in name and in every byte. The exporter's own reader takes no part in the
// comparison.
TEST_F(Hdf5Readers, H5pyReadsTheRowsOfEveryCsvFile) {
    if (!pythonHas("h5py")) {
        GTEST_SKIP() << kPython << " has no h5py";
    }
    const std::string out = makeDir("from-h5py");
    const Ran read =
        run(kPython,
            {RAYFOLD_SOURCE_DIR "/tests/app/paths_h5_as_csv.py",
             QString::fromStdString(results_ + "/paths.h5"), QString::fromStdString(out)},
            dir_);
    ASSERT_EQ(read.status, 0) << read.output;
    const auto expected = byFileName(csvFilesIn(results_));
    // Two empty maps would compare equal, so an export without files must fail here.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(byFileName(csvFilesIn(out)), expected);
}

TEST_F(Hdf5Readers, ReadmePythonExamplesRun) {
    // The README's other Python blocks are about the Python module or channels.h5.
    std::vector<std::string> examples = readmeBlocks("python");
    std::erase_if(examples, [](const std::string& block) {
        return block.find("import h5py") == std::string::npos ||
               block.find("paths.h5") == std::string::npos;
    });
    // Pins the number of examples left by the filter, so that a README edit which renames the file
    // or drops an import fails the test instead of quietly leaving an example unrun.
    ASSERT_EQ(examples.size(), 2u);
    for (const std::string& example : examples) {
        // The two examples print different things: the pandas one is recognised by a column name
        // in its output, the other by the format name. Each also needs only its own modules, so
        // one can run while the other is passed over.
        const bool pandas = example.find("import pandas") != std::string::npos;
        if (!pythonHas("h5py") || (pandas && !pythonHas("pandas"))) {
            std::cout << "skipped (missing module):\n" << example;
            continue;
        }
        const Ran ran = run(kPython, {"-c", QString::fromStdString(example)}, dir_);
        EXPECT_EQ(ran.status, 0) << example << ran.output;
        EXPECT_NE(ran.output.find(pandas ? "power_dbm" : "rayfold-paths/1"), std::string::npos)
            << ran.output;
    }
}

TEST_F(Hdf5Readers, ReadmeMatlabExampleRuns) {
    const std::vector<std::string> examples = readmeBlocks("matlab");
    // Checked before MATLAB is looked for, so a lost README example fails the test even on a
    // machine without MATLAB.
    ASSERT_EQ(examples.size(), 1u);
    const QString matlab = QStandardPaths::findExecutable(QStringLiteral("matlab"));
    if (matlab.isEmpty()) {
        GTEST_SKIP() << "no matlab on PATH";
    }
    // The temporary stream is destroyed at the end of this statement, so the script is flushed and
    // closed before MATLAB starts. The -batch option takes the script's name without ".m", and
    // finds it in the working directory dir_.
    std::ofstream(path("example.m")) << examples.front();
    const Ran ran = run(matlab, {"-batch", "example"}, dir_);
    EXPECT_EQ(ran.status, 0) << ran.output;
}

}  // namespace
