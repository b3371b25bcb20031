// A results directory whose files are held in memory reads and fails as the same files on disk
// would, and reads nothing from disk.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run/Run.h"
#include "support/ExportModel.h"
#include "support/TestFiles.h"
#include "writer/ResultSetGenerator.h"
#include <rayfold/binary/HeldFiles.h>

namespace {

using tarvix::binary::HeldFiles;
using tarvix::writer::GeneratorOptions;
using tarvix::writer::ResultSetGenerator;

using Files = std::map<std::string, std::vector<uint8_t>>;

// Gives the same settings at every call, so two generators differ only by what a test changes
// afterwards. Five points at two per file make files of two, two and one.
GeneratorOptions mixedOptions() {
    GeneratorOptions options;
    options.receiverPoints = 5;
    options.pointsPerFile = 2;
    options.txElements = 2;
    options.instances = 2;
    options.forms = tarvix::writer::FileForms::Mixed;
    options.compression = tarvix::writer::Compression::Mixed;
    return options;
}

// Gives each file the key directory + "/" + name, the path it would have on disk. The directory
// must be spelled as it is for the run, because the run's heldDirectories is keyed by that same
// string.
std::shared_ptr<const HeldFiles> hold(const std::string& directory, const Files& files) {
    auto held = std::make_shared<HeldFiles>();
    for (const auto& [name, bytes] : files) {
        held->add(directory + "/" + name, bytes);
    }
    return held;
}

// The counterpart of hold() for the disk: the same names and bytes, written as real files.
void layOut(const std::string& directory, const Files& files) {
    for (const auto& [name, bytes] : files) {
        tarvix::writer::saveFile(directory + "/" + name, bytes);
    }
}

// What a run told, with the directory's path made a placeholder, so that two runs of the same
// files in different directories compare.
class Transcript : public rayfold::RunMessages {
  public:
    explicit Transcript(std::string directory) : directory_(std::move(directory)) {}
    // The kind is not recorded, so two transcripts compare by their texts and their order alone.
    void line(rayfold::MessageKind, std::string_view text) override {
        text_ += placed(std::string(text)) + "\n";
    }
    // The prefix keeps a reason apart from a line with the same words. Only the path has its
    // directory replaced; the explanation is kept as it was told.
    void reason(std::string_view path, std::string_view why) override {
        text_ += "reason " + placed(std::string(path)) + ": " + std::string(why) + "\n";
    }
    const std::string& text() const { return text_; }

  private:
    // Replaces every occurrence, so with the directory "/t/a held" the text "/t/a held/x.csv"
    // becomes "DIR/x.csv". The search resumes at the replacement itself, which ends because "DIR"
    // does not contain the directory's path. An empty directory would match without end.
    std::string placed(std::string text) const {
        for (size_t at = text.find(directory_); at != std::string::npos;
             at = text.find(directory_, at)) {
            text.replace(at, directory_.size(), "DIR");
        }
        return text;
    }

    std::string directory_;
    std::string text_;
};

std::map<std::string, std::string> csvFilesByName(const std::string& directory) {
    std::map<std::string, std::string> files;
    for (const auto& [path, bytes] : rayfold::test::csvFilesIn(directory)) {
        files[std::filesystem::path(path).filename().string()] = bytes;
    }
    return files;
}

class HeldDirectory : public rayfold::test::TempDirTest {};

// Other files of the same names lie on disk: an export that read any of them would differ.
TEST_F(HeldDirectory, ExportsTheHeldFilesOnOneWorkerAndOnTwo) {
    for (const unsigned jobs : {1u, 2u}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        const std::string directory = makeDir("held" + std::to_string(jobs));
        GeneratorOptions decoyOptions = mixedOptions();
        // Only the seed differs from the held set, so the decoys keep the names and layout but not
        // the numbers.
        decoyOptions.seed = 99;
        ResultSetGenerator(decoyOptions).write(directory);
        const ResultSetGenerator generator(mixedOptions());
        rayfold::RunOptions options;
        options.jobs = jobs;
        options.heldDirectories[directory] = hold(directory, generator.files());

        const rayfold::RunReport report = rayfold::run(options, {directory});

        EXPECT_EQ(report.exitStatus(), 0);
        // The results go to the real directory even though the input is held, so they are read
        // from disk and compared with what the model works out from the held generator's settings.
        EXPECT_EQ(rayfold::test::csvFilesIn(directory),
                  rayfold::test::ExportModel(generator, directory).expected().files);
    }
}

struct Fault {
    std::string name;
    // A function rather than a name, since most of the names come from the generated index. The
    // lambdas below capture nothing, which is what lets them convert to this plain pointer.
    std::string (*file)(const ResultSetGenerator&);
    bool cut;  // cut to half its bytes; otherwise left out
};

// Each fault is applied to one set of files, which is then run twice, once laid out on disk and
// once held in memory. The disk run is the reference: messages, exit status and CSV files only
// have to be the same, so the test does not fix what each fault leads to.
TEST_F(HeldDirectory, AFileLeftOutOrCutFailsAsOnDisk) {
    const ResultSetGenerator generator(mixedOptions());
    const Fault faults[] = {
        {"index left out", [](const ResultSetGenerator&) { return std::string("results.bin.idx"); },
         false},
        {"index cut", [](const ResultSetGenerator&) { return std::string("results.bin.idx"); },
         true},
        {"antenna left out",
         [](const ResultSetGenerator& g) { return g.index().antennaFiles.front().fileName; },
         false},
        {"locations cut",
         [](const ResultSetGenerator& g) { return g.index().locationFiles.front().fileName; },
         true},
        {"path results left out",
         [](const ResultSetGenerator& g) { return g.index().pathFiles.back().fileName; }, false},
        {"path results cut",
         [](const ResultSetGenerator& g) { return g.index().pathFiles.front().fileName; }, true},
        {"identifiers left out", [](const ResultSetGenerator& g) { return g.pathIdFileName(0, 1); },
         false},
        {"identifiers cut", [](const ResultSetGenerator& g) { return g.pathIdFileName(0, 1); },
         true},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // A fresh copy for each fault, so that damage does not add up from one case to the next.
        Files files = generator.files();
        const std::string name = fault.file(generator);
        // Without this check a wrong name would go unnoticed: erase would remove nothing, and
        // files[name] would add an empty file.
        ASSERT_EQ(files.count(name), 1u);
        if (fault.cut) {
            files[name].resize(files[name].size() / 2);
        } else {
            files.erase(name);
        }
        const std::string onDisk = makeDir(fault.name + " on disk");
        layOut(onDisk, files);
        // Created but left empty before the run, so a read that went to disk for the held set
        // would find no file there.
        const std::string held = makeDir(fault.name + " held");
        rayfold::RunOptions options;
        // Both runs share these options. Only the held directory has an entry, so the other one is
        // read from disk.
        options.heldDirectories[held] = hold(held, files);
        Transcript diskTold(onDisk);
        Transcript heldTold(held);

        const rayfold::RunReport fromDisk =
            rayfold::run(options, {onDisk}, diskTold, rayfold::unwatchedProgress());
        const rayfold::RunReport fromMemory =
            rayfold::run(options, {held}, heldTold, rayfold::unwatchedProgress());

        EXPECT_EQ(heldTold.text(), diskTold.text());
        EXPECT_EQ(fromMemory.exitStatus(), fromDisk.exitStatus());
        EXPECT_EQ(csvFilesByName(held), csvFilesByName(onDisk));
    }
}

TEST(HeldFilesTest, NamesOnlyTheFilesDirectlyInAFolder) {
    HeldFiles held;
    // The entries probe the edges of a folder match: an empty file still counts, "/d/sub/c" lies
    // one level too deep for "/d", "/d2/e" shares only the leading characters, and "/" has no name
    // after its slash.
    held.add("/d/a.bin.idx", {1});
    held.add("/d/b", {});
    held.add("/d/sub/c", {2});
    held.add("/d2/e", {3});
    held.add("/", {4});

    EXPECT_EQ(held.namesIn("/d"), (std::vector<std::string>{"a.bin.idx", "b"}));
    EXPECT_EQ(held.namesIn("/d/sub"), (std::vector<std::string>{"c"}));
    EXPECT_TRUE(held.namesIn("/none").empty());
    ASSERT_NE(held.find("/d/sub/c"), nullptr);
    EXPECT_EQ(*held.find("/d/sub/c"), (std::vector<uint8_t>{2}));
    // A folder exists only as part of its files' paths, so looking it up as a file gives null.
    EXPECT_EQ(held.find("/d/sub"), nullptr);
}

}  // namespace
