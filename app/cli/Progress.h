#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/base/RunProgress.h"

namespace rayfold {

enum class ProgressMode { Auto, On, Off };

// Whether the display is shown: asked for, refused, or by default only on a terminal.
bool progressShown(ProgressMode mode, bool standardErrorIsTerminal);

// The one-line display on standard error: directories, pairs and receiver points done of their
// totals, files written, rate and time left, redrawn in place at most four times a second.
// Points and files are counted from any thread; everything else, drawing included, happens on
// the thread that runs the export.
class Progress : public RunProgress {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Writer = std::function<void(std::string_view)>;

    static constexpr std::chrono::milliseconds kRedrawInterval{250};

    explicit Progress(Writer write, Clock clock = std::chrono::steady_clock::now);

    void directoryStarted(size_t ordinal, size_t count) override;
    void pairStarted(size_t ordinal, size_t count, uint64_t points) override;
    void pairPointsDone(uint64_t done) override;
    void directoryDone() override;
    void tick() override;
    void pointDone() override;
    void fileWritten() override;

    // Clears the drawn line, for a message to take its place; the next redraw puts it back.
    void erase();
    // Draws the final counts and ends the line.
    void finish();

    // The display's text without the control characters around it.
    std::string text() const;

  private:
    void redrawWhenDue();
    void draw();
    double fractionDone() const;

    Writer write_;
    Clock clock_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
    bool drawn_ = false;  // a line stands on the terminal
    bool everDrawn_ = false;
    size_t directory_ = 0;
    size_t directories_ = 0;
    size_t directoriesDone_ = 0;
    size_t pair_ = 0;
    size_t pairs_ = 0;
    uint64_t pairPoints_ = 0;
    uint64_t pairPointsDone_ = 0;
    std::atomic<uint64_t> pointsDone_{0};
    std::atomic<uint64_t> files_{0};
};

}  // namespace rayfold
