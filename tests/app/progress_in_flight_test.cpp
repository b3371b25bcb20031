// The progress a run tells while its workers export: points and files reach the display as the
// workers do them, not when the work that holds them is told.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/DirectoryReport.h"
#include "app/export/PairsAtOnce.h"
#include "app/export/ResultSet.h"
#include "app/output/OutputForm.h"
#include "app/run/Run.h"
#include "support/ExportModel.h"
#include "support/TestFiles.h"
#include "writer/ResultSetGenerator.h"

namespace {

using rayfold::MessageKind;
using tarvix::writer::GeneratedPair;
using tarvix::writer::GeneratedPath;
using tarvix::writer::GeneratorOptions;
using tarvix::writer::ResultSetGenerator;

// Counts the workers' points and files as they arrive, from any thread, and keeps what the
// run's own thread (the test's) tells of the pair it shows.
class Recorder : public rayfold::RunProgress {
  public:
    struct Shown {
        size_t ordinal;
        size_t count;
        uint64_t points;
    };

    void pointDone() override {
        const uint64_t now = points.fetch_add(1) + 1;
        if (std::this_thread::get_id() != runThread) {
            fromWorkers.fetch_add(1);
        }
        if (now == wanted) {
            const std::lock_guard<std::mutex> lock(mutex);
            reached.notify_all();
        }
    }
    void fileWritten() override { files.fetch_add(1); }
    void pairStarted(size_t ordinal, size_t count, uint64_t pairPoints) override {
        shown.push_back({ordinal, count, pairPoints});
        lastPairDone = 0;
    }
    void pairPointsDone(uint64_t done) override { lastPairDone = done; }

    // Whether `wanted` points arrive within a bound that no correct run comes near.
    bool awaitWanted() {
        std::unique_lock<std::mutex> lock(mutex);
        return reached.wait_for(lock, std::chrono::seconds(60),
                                [this] { return points.load() >= wanted; });
    }

    const std::thread::id runThread = std::this_thread::get_id();
    std::atomic<uint64_t> points{0};
    std::atomic<uint64_t> fromWorkers{0};
    std::atomic<uint64_t> files{0};
    uint64_t wanted = 0;  // set before the run starts
    std::mutex mutex;
    std::condition_variable reached;
    std::vector<Shown> shown;
    uint64_t lastPairDone = 0;
};

GeneratedPath onePath() {
    GeneratedPath made;
    made.pathId = 17;
    made.sourceId = 3;
    made.interactions = "Tx-R-Rx";
    made.elements = {{}};
    made.elements[0].instances = {{1e-9, 0, 1e-6}};
    return made;
}

// One pair of 1200 points in four path files of 300, one element on each side, one instance,
// one path at every point: a CSV file for each point, and four work items of 300 points.
GeneratorOptions onePairInFourFiles() {
    GeneratorOptions options;
    options.txElements = 1;
    options.rxElements = 1;
    options.instances = 1;
    options.pointsPerFile = 300;
    GeneratedPair pair;
    pair.receiverPoints = 1200;
    options.pairs = {pair};
    options.paths = [](size_t, uint32_t) { return std::vector<GeneratedPath>{onePath()}; };
    return options;
}

// On each "Writing CSV file" line, told once the item holding its point is done, checks that
// the points counted so far cover every point whose file was told.
class ToldFiles : public rayfold::RunMessages {
  public:
    explicit ToldFiles(const Recorder& progress) : progress_(progress) {}

    void line(MessageKind, std::string_view text) override {
        const size_t at = text.find(".rxPt");
        if (!text.starts_with("    Writing CSV file: ") || at == std::string_view::npos) {
            return;
        }
        told.insert(std::stoul(std::string(text.substr(at + 5))) - 1);
        const uint64_t counted = progress_.points.load();
        if (counted < told.size() && behind.empty()) {
            behind = std::string(text) + " told with " + std::to_string(counted) + " points";
        }
    }
    void reason(std::string_view, std::string_view) override {}

    std::set<uint64_t> told;
    std::string behind;  // the first line told before its point was counted

  private:
    const Recorder& progress_;
};

class ProgressInFlight : public rayfold::test::TempDirTest {};

TEST_F(ProgressInFlight, WorkItemsCountTheirPointsBeforeTheyAreTold) {
    const ResultSetGenerator generator(onePairInFourFiles());
    const std::string directory = makeDir("set");
    generator.write(directory);
    // Items are dealt to the parts in turn: part 1 of 2 has the ranges from 0 and 600, part 2
    // those from 300 and 900.
    struct Case {
        unsigned jobs;
        uint32_t shardIndex;
        uint32_t shardCount;
        uint64_t points;
    } cases[] = {{2, 1, 1, 1200}, {1, 1, 2, 600}, {3, 2, 2, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE("-j " + std::to_string(c.jobs) + " --shard " + std::to_string(c.shardIndex) +
                     "/" + std::to_string(c.shardCount));
        rayfold::RunOptions options;
        options.outputDirectory = path("out" + std::to_string(c.shardIndex));
        options.jobs = c.jobs;
        options.shardIndex = c.shardIndex;
        options.shardCount = c.shardCount;
        Recorder progress;
        ToldFiles messages(progress);

        const rayfold::RunReport report = rayfold::run(options, {directory}, messages, progress);

        EXPECT_EQ(report.exitStatus(), 0);
        EXPECT_EQ(messages.told.size(), c.points);
        EXPECT_EQ(messages.behind, "");
        EXPECT_EQ(progress.points.load(), c.points);
        EXPECT_EQ(progress.fromWorkers.load(), c.points);
        EXPECT_EQ(progress.files.load(), c.points);
        // One pair shown, with the points of this part, all of them done at the end.
        ASSERT_EQ(progress.shown.size(), 1u);
        EXPECT_EQ(progress.shown[0].ordinal, 0u);
        EXPECT_EQ(progress.shown[0].count, 1u);
        EXPECT_EQ(progress.shown[0].points, c.points);
        EXPECT_EQ(progress.lastPairDone, c.points);
    }
}

// Accepts every pair; the first pair of the index holds its end until every point of the set
// has been counted, which only the pairs walked beside it can bring about.
class HoldingForms : public rayfold::PairForms {
  public:
    explicit HoldingForms(Recorder& progress) : progress_(progress) {}

    std::unique_ptr<rayfold::OutputForm> formForPair() override {
        return std::make_unique<Form>(*this);
    }
    void pairTold(rayfold::OutputForm&) override {}

    std::atomic<bool> held{false};
    std::atomic<bool> released{false};

  private:
    class Form : public rayfold::OutputForm {
      public:
        explicit Form(HoldingForms& forms) : forms_(forms) {}
        bool beginPair(const rayfold::PairDescription& pair,
                       const rayfold::LocalPosition&) override {
            first_ = pair.txPoint == 0;
            return true;
        }
        void receiverPosition(uint32_t, const rayfold::LocalPosition&) override {}
        bool writeCombination(const rayfold::Combination&,
                              std::span<const rayfold::PathRecord>) override {
            return true;
        }
        bool endPair() override {
            if (first_) {
                forms_.held = true;
                forms_.released = forms_.progress_.awaitWanted();
            }
            return true;
        }

      private:
        HoldingForms& forms_;
        bool first_ = false;
    };

    Recorder& progress_;
};

TEST_F(ProgressInFlight, PairsWalkedBesideTheOneToldNextCountAsTheyGo) {
    GeneratorOptions options;
    options.pointsPerFile = 10;
    GeneratedPair first;
    first.receiverPoints = 40;
    GeneratedPair second = first;
    second.singlePointIndex = 4;
    second.receiverPoints = 30;
    options.pairs = {first, second};
    const ResultSetGenerator generator(options);
    const std::string directory = makeDir("set");
    generator.write(directory);
    rayfold::ResultSet set;
    set.directory = QString::fromStdString(directory);
    rayfold::DirectoryReport report;
    set.loaded = rayfold::loadResultSet(set, rayfold::silentMessages(), report);
    ASSERT_TRUE(set.loaded);
    Recorder progress;
    progress.wanted = 70;
    HoldingForms forms(progress);

    EXPECT_TRUE(
        rayfold::exportEachPairOnce(set, forms, rayfold::silentMessages(), report, progress, 2));

    EXPECT_TRUE(forms.held);
    EXPECT_TRUE(forms.released) << progress.points.load() << " points counted";
    EXPECT_EQ(progress.points.load(), 70u);
    EXPECT_EQ(progress.files.load(),
              rayfold::test::ExportModel(generator, directory).expected().files.size());
    // The pair shown is the one told next: the second only once the first is told.
    ASSERT_EQ(progress.shown.size(), 2u);
    EXPECT_EQ(progress.shown[0].ordinal, 0u);
    EXPECT_EQ(progress.shown[0].points, 40u);
    EXPECT_EQ(progress.shown[1].ordinal, 1u);
    EXPECT_EQ(progress.shown[1].points, 30u);
    EXPECT_EQ(progress.lastPairDone, 30u);
}

}  // namespace
