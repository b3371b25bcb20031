#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/Progress.h"

namespace {

using rayfold::Progress;
using rayfold::ProgressMode;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A clock the test moves by hand, and the display's bytes.
struct Bench {
    Clock::time_point now{};
    std::string written;
    Progress progress{[this](std::string_view text) { written += text; }, [this] { return now; }};

    size_t draws() const {
        size_t count = 0;
        for (size_t at = written.find("\rrayfold: "); at != std::string::npos;
             at = written.find("\rrayfold: ", at + 1)) {
            ++count;
        }
        return count;
    }
};

TEST(Progress, ShownWhenAskedOrOnATerminal) {
    struct Case {
        ProgressMode mode;
        bool terminal;
        bool shown;
    } cases[] = {
        {ProgressMode::Auto, true, true}, {ProgressMode::Auto, false, false},
        {ProgressMode::On, false, true},  {ProgressMode::On, true, true},
        {ProgressMode::Off, true, false}, {ProgressMode::Off, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rayfold::progressShown(c.mode, c.terminal), c.shown)
            << static_cast<int>(c.mode) << " " << c.terminal;
    }
}

TEST(Progress, RedrawsAtMostFourTimesASecond) {
    Bench bench;
    bench.progress.directoryStarted(0, 1);
    bench.progress.pairStarted(0, 1, 10000);
    // Ten seconds of points, one per millisecond.
    for (int k = 0; k < 10000; ++k) {
        bench.now += milliseconds(1);
        bench.progress.pointDone();
        bench.progress.pairPointsDone(k + 1);
    }
    bench.progress.directoryDone();
    // The first draw at once, then one per 250 ms: 40 more in ten seconds.
    EXPECT_EQ(bench.draws(), 41u);
    bench.progress.finish();
    EXPECT_EQ(bench.draws(), 42u);
    EXPECT_EQ(bench.written.back(), '\n');
}

TEST(Progress, LineSaysHowFarWithRateAndTimeLeft) {
    Bench bench;
    bench.progress.directoryStarted(0, 2);
    bench.progress.pairStarted(0, 4, 100);
    for (int k = 0; k < 100; ++k) {
        bench.progress.pointDone();
    }
    bench.progress.pairPointsDone(100);
    bench.progress.pairStarted(1, 4, 100);
    for (int k = 0; k < 50; ++k) {
        bench.progress.pointDone();
    }
    bench.progress.pairPointsDone(50);
    for (int k = 0; k < 7; ++k) {
        bench.progress.fileWritten();
    }
    bench.now += std::chrono::seconds(10);
    // 150 points in 10 s; done: (1 pair + half of one) of 4 pairs of the first of 2 directories,
    // 0.1875 of the run, so 10 s * 0.8125 / 0.1875 = 43.3 s are left.
    EXPECT_EQ(bench.progress.text(),
              "rayfold: directory 1/2, pair 2/4, points 50/100, 7 files, 15 points/s, 0:43 left");
}

TEST(Progress, WorkersCountAndTheRunsThreadDraws) {
    Bench bench;
    bench.progress.directoryStarted(0, 1);
    bench.progress.pairStarted(0, 1, 8000);
    const size_t drawnBefore = bench.draws();
    // Four workers, each 2000 points and 500 files, on a display due to redraw.
    bench.now += std::chrono::seconds(4);
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&bench] {
            for (int k = 0; k < 2000; ++k) {
                bench.progress.pointDone();
                if (k % 4 == 0) {
                    bench.progress.fileWritten();
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(bench.draws(), drawnBefore);
    bench.progress.tick();
    EXPECT_EQ(bench.draws(), drawnBefore + 1);
    // 8000 points in 4 s; the pair's own count is the run's to tell, and it has told none.
    EXPECT_EQ(bench.progress.text(),
              "rayfold: directory 1/1, pair 1/1, points 0/8000, 2000 files, 2000 points/s");
}

TEST(Progress, EraseClearsTheLineOnlyWhenOneIsDrawn) {
    Bench bench;
    bench.progress.erase();
    EXPECT_EQ(bench.written, "");
    bench.progress.directoryStarted(0, 1);
    bench.progress.erase();
    bench.progress.erase();
    EXPECT_EQ(bench.written, "\rrayfold: directory 1/1, 0 files\033[K\r\033[K");
}

}  // namespace
