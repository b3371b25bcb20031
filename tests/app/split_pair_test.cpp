// A pair whose receiver points are split over several path files: exported once, its lines told
// at each of its entries.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/DirectoryReport.h"
#include "app/export/CsvExport.h"
#include "app/export/ResultSet.h"
#include "app/output/OutputForm.h"
#include "app/run/Run.h"
#include "support/ExportModel.h"
#include "support/TestFiles.h"
#include "writer/ResultSetGenerator.h"

namespace {

using rayfold::Combination;
using rayfold::LocalPosition;
using rayfold::MessageKind;
using rayfold::PairDescription;
using rayfold::PathRecord;
using tarvix::writer::GeneratorOptions;
using tarvix::writer::ResultSetGenerator;

// Standard output and standard error as a console would show them, in one text.
class TextMessages : public rayfold::RunMessages {
  public:
    void line(MessageKind, std::string_view text) override { (out += text) += '\n'; }
    void reason(std::string_view path, std::string_view why) override {
        ((err += path) += ": ") += std::string(why) + '\n';
    }
    std::string out;
    std::string err;
};

// Counts what a walk hands over, so that a pair read twice shows.
class CountingForm : public rayfold::OutputForm {
  public:
    bool beginPair(const PairDescription& pair, const LocalPosition&) override {
        ++pairsBegun[{pair.txSetId, pair.rxSetId, pair.txPoint}];
        current = {pair.txSetId, pair.rxSetId, pair.txPoint};
        return true;
    }
    void receiverPosition(uint32_t, const LocalPosition&) override {}
    bool writeCombination(const Combination& c, std::span<const PathRecord>) override {
        ++writes[{current, c.rxPoint, c.txElement, c.rxElement, c.instance}];
        return true;
    }
    bool endPair() override { return true; }

    using Pair = std::tuple<uint32_t, uint32_t, int32_t>;
    Pair current;
    std::map<Pair, int> pairsBegun;
    std::map<std::tuple<Pair, uint32_t, uint16_t, uint16_t, uint16_t>, int> writes;
};

class SplitPair : public rayfold::test::TempDirTest {
  protected:
    // 7 points in files of 2: every pair listed in 4 path files.
    static GeneratorOptions splitOptions() {
        GeneratorOptions options;
        options.receiverPoints = 7;
        options.pointsPerFile = 2;
        options.seed = 5;
        options.missingPathIdFiles = {{0, 1}, {1, 6}};
        return options;
    }
};

TEST_F(SplitPair, WalkedOnceAndItsLinesToldAtEveryEntry) {
    const ResultSetGenerator generator(splitOptions());
    const std::string directory = makeDir("split");
    generator.write(directory);
    rayfold::ResultSet set;
    set.directory = QString::fromStdString(directory);
    TextMessages messages;
    rayfold::DirectoryReport report;
    set.loaded = rayfold::loadResultSet(set, messages, report);
    ASSERT_TRUE(set.loaded);
    ASSERT_GT(set.index().pathFiles.size(), generator.pairCount());
    messages.out.clear();

    CountingForm form;
    EXPECT_TRUE(rayfold::exportResultSet(set, form, messages, report));

    EXPECT_EQ(form.pairsBegun.size(), generator.pairCount());
    for (const auto& [pair, count] : form.pairsBegun) {
        EXPECT_EQ(count, 1);
    }
    ASSERT_FALSE(form.writes.empty());
    for (const auto& [combination, count] : form.writes) {
        EXPECT_EQ(count, 1);
    }
    // Every entry repeats its pair's lines, its warning for each missing ".p2m" file included;
    // this form writes no files, so it says nothing of them.
    const std::string expected = rayfold::test::ExportModel(generator, directory).expected().out;
    std::string withoutFiles;
    for (size_t at = 0; at < expected.size();) {
        const size_t end = expected.find('\n', at) + 1;
        const std::string_view line(expected.data() + at, end - at);
        if (!line.starts_with("    Writing CSV file: ")) {
            withoutFiles += line;
        }
        at = end;
    }
    EXPECT_TRUE(messages.out == withoutFiles) << messages.out;
    EXPECT_EQ(report.pairs, generator.pairCount());
    EXPECT_EQ(report.warnings, 2u);
    EXPECT_EQ(report.receiverPoints, 7u * generator.pairCount());
}

// A file that cannot be written fails once: its error is told again at the later entries but
// counted once, and the run reports each distinct file.
TEST_F(SplitPair, FailureCountedOnceAndFilesCountedByName) {
    const ResultSetGenerator generator(splitOptions());
    const std::string directory = makeDir("blocked");
    generator.write(directory);
    const rayfold::test::ExportModel model(generator, directory);
    const std::string blocked = model.csvPath(0, 2, 0, 0, 0);
    std::filesystem::create_directory(blocked);
    TextMessages messages;

    const rayfold::RunReport run = rayfold::run({}, {directory}, messages);

    ASSERT_EQ(run.directories.size(), 1u);
    const rayfold::DirectoryReport& report = run.directories[0];
    EXPECT_FALSE(report.exported);
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0].file, blocked);
    EXPECT_EQ(report.pairs, generator.pairCount());
    const auto files = rayfold::test::csvFilesIn(directory);
    EXPECT_EQ(report.filesWritten, files.size());
    EXPECT_EQ(files.size() + 1, model.expected().files.size());
    // The first entry of pair 0 holds points 0 and 1; the pair's four entries each tell the
    // failure on standard error.
    size_t told = 0;
    for (size_t at = messages.err.find(blocked); at != std::string::npos;
         at = messages.err.find(blocked, at + 1)) {
        ++told;
    }
    EXPECT_EQ(told, 4u);
}

}  // namespace
