/*
 * Turns the export's progress calls into one terminal line overwritten in place. Directory and
 * pair calls store where the work stands and end in redrawWhenDue, which limits how often draw
 * writes; the workers' calls only raise two atomic counters that the next draw reads. text builds
 * the line from this state and fractionDone, and all output leaves through the writer given at
 * construction.
 */
#include "app/cli/Progress.h"

#include <algorithm>
#include <cstdio>

namespace rayfold {

namespace {

// Rounds before splitting, so 59.6 gives 1:00 and not 0:60; 3725 gives 1:02:05.
std::string duration(double seconds) {
    const auto whole = static_cast<uint64_t>(seconds + 0.5);
    char buffer[32];
    if (whole >= 3600) {
        std::snprintf(buffer, sizeof buffer, "%llu:%02llu:%02llu",
                      static_cast<unsigned long long>(whole / 3600),
                      static_cast<unsigned long long>(whole / 60 % 60),
                      static_cast<unsigned long long>(whole % 60));
    } else {
        std::snprintf(buffer, sizeof buffer, "%llu:%02llu",
                      static_cast<unsigned long long>(whole / 60),
                      static_cast<unsigned long long>(whole % 60));
    }
    return buffer;
}

}  // namespace

bool progressShown(ProgressMode mode, bool standardErrorIsTerminal) {
    return mode == ProgressMode::On || (mode == ProgressMode::Auto && standardErrorIsTerminal);
}

// start_ calls clock_, so clock_ must stay declared before it in the class: members are
// initialised in declaration order.
Progress::Progress(Writer write, Clock clock)
    : write_(std::move(write)), clock_(std::move(clock)), start_(clock_()), lastDraw_(start_) {}

void Progress::directoryStarted(size_t ordinal, size_t count) {
    directory_ = ordinal;
    directories_ = count;
    // With pairs_ at 0, the last directory's pairs stay out of the text and the fraction until
    // pairStarted.
    pair_ = pairs_ = 0;
    pairPoints_ = pairPointsDone_ = 0;
    redrawWhenDue();
}

void Progress::pairStarted(size_t ordinal, size_t count, uint64_t points) {
    pair_ = ordinal;
    pairs_ = count;
    pairPoints_ = points;
    pairPointsDone_ = 0;
    redrawWhenDue();
}

void Progress::pairPointsDone(uint64_t done) {
    pairPointsDone_ = done;
    redrawWhenDue();
}

void Progress::directoryDone() {
    directoriesDone_ = directory_ + 1;
    redrawWhenDue();
}

void Progress::tick() {
    redrawWhenDue();
}

// Workers call these: they count, and the export's thread draws what they counted.
void Progress::pointDone() {
    // Relaxed order is enough: the count stands alone and publishes no other data.
    pointsDone_.fetch_add(1, std::memory_order_relaxed);
}

void Progress::fileWritten() {
    files_.fetch_add(1, std::memory_order_relaxed);
}

void Progress::erase() {
    if (drawn_) {
        write_("\r\033[K");
        drawn_ = false;
    }
}

void Progress::finish() {
    // Drawn without asking whether a redraw is due, so the last counts are shown however recent
    // the previous draw.
    draw();
    write_("\n");
    drawn_ = false;
}

// Directories weigh alike, and the pairs of a directory alike: the only totals known before the
// work reaches them.
double Progress::fractionDone() const {
    if (directories_ == 0) {
        return 0;
    }
    double directory = 0;
    // After directoryDone the pair fields still hold their last values; this test keeps them from
    // being added on top of the finished directory.
    if (directoriesDone_ <= directory_ && pairs_ > 0) {
        const double pair =
            pairPoints_ > 0 ? static_cast<double>(pairPointsDone_) / pairPoints_ : 0.0;
        directory = (static_cast<double>(pair_) + pair) / static_cast<double>(pairs_);
    }
    // In the second of 4 directories, halfway through the third of 4 pairs, this is 1 + 2.5 / 4 =
    // 1.625, a fraction of about 0.41.
    const double done = static_cast<double>(std::max(directoriesDone_, directory_)) + directory;
    return std::min(1.0, done / static_cast<double>(directories_));
}

std::string Progress::text() const {
    const double elapsed = std::chrono::duration<double>(clock_() - start_).count();
    std::string line = "rayfold: directory ";
    const auto add = [&line](std::string_view piece) { line.append(piece); };
    const auto count = [&line](uint64_t value) { line.append(std::to_string(value)); };
    count(std::min(directory_ + 1, directories_));
    add("/");
    count(directories_);
    if (pairs_ > 0) {
        add(", pair ");
        count(pair_ + 1);
        add("/");
        count(pairs_);
        add(", points ");
        count(pairPointsDone_);
        add("/");
        count(pairPoints_);
    }
    add(", ");
    count(files_.load(std::memory_order_relaxed));
    add(" files");
    if (elapsed > 0) {
        add(", ");
        const auto points = static_cast<double>(pointsDone_.load(std::memory_order_relaxed));
        count(static_cast<uint64_t>(points / elapsed));
        add(" points/s");
    }
    const double fraction = fractionDone();
    // A zero fraction would divide by zero below. At a fraction of 0.25 after 30 seconds, 30 *
    // 0.75 / 0.25 gives 1:30 left.
    if (fraction > 0 && elapsed >= 1) {
        add(", ");
        add(duration(elapsed * (1 - fraction) / fraction));
        add(" left");
    }
    return line;
}

void Progress::redrawWhenDue() {
    const auto now = clock_();
    // lastDraw_ starts at the construction time, so everDrawn_ is what lets the first call draw at
    // once.
    if (!everDrawn_ || now - lastDraw_ >= kRedrawInterval) {
        draw();
    }
}

void Progress::draw() {
    lastDraw_ = clock_();
    everDrawn_ = true;
    std::string line = "\r";
    line += text();
    // Clears what a longer previous line left to the right of this one.
    line += "\033[K";
    write_(line);
    drawn_ = true;
}

}  // namespace rayfold
