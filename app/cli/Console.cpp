/*
 * Writes a run's lines to one stream and its reasons to another, leaving out most lines when
 * quiet. In quiet mode a heading is only stored, by depth, and a later warning or error brings out
 * the stored headings it lies under. Single lines end in write(), which clears a display sharing
 * the terminal; lines() goes round it only when neither filtering nor clearing is needed.
 */
#include "app/cli/Console.h"

#include "app/base/Version.h"

namespace rayfold {

namespace {

const char* const kDescription[] = {
    " is a utility for exporting complex impulse response (CIR) and propagation path",
    " angle of arrival (AoA)/angle of departure (AoD) data for postprocessing. Given",
    " one or more results directories, it searches for binary index files (*.bin.idx)",
    " and exports CIR, AoA, and AoD data for each transmitter/receiver pair that has",
    " results. Exported data is saved as a comma-separated value file (*.csv) in the",
    " original results directory. Exported files' filenames include the transmitter",
    " set index, transmitter point index, and receiver set index as well as the",
    " transmitter element index, receiver element index, and UTD instance index.",
};

// The number of leading blanks: 2 for "  Loading". A line of blanks alone counts its whole length,
// and an empty one gives 0.
size_t depthOf(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? text.size() : first;
}

std::string local(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

}  // namespace

Console::Console(bool quiet, std::FILE* out, std::FILE* err)
    : quiet_(quiet), out_(out), err_(err) {}

Console::~Console() {
    // The streams are the caller's, so they are flushed but not closed.
    flush();
}

void Console::line(MessageKind kind, std::string_view text) {
    if (!quiet_) {
        write(text);
        return;
    }
    switch (kind) {
        case MessageKind::Heading:
            enterHeading(text);
            break;
        case MessageKind::Detail:
            break;
        case MessageKind::Warning:
        case MessageKind::Error:
            showHeadingsAbove(depthOf(text));
            write(text);
            break;
    }
}

// Written whole when every line of it would be written as it is.
void Console::lines(MessageKind kind, std::string_view block) {
    // Quiet has to judge by kind, and a shared terminal needs the display cleared before each
    // line, so both go line by line.
    if (quiet_ || (erase_ && eraseForOutput_)) {
        RunMessages::lines(kind, block);
        return;
    }
    std::fwrite(block.data(), 1, block.size(), out_);
}

void Console::reason(std::string_view path, std::string_view why) {
    // Standard output first, so that a log that merges both streams keeps their order.
    flush();
    if (erase_) {
        erase_();
    }
    // The precisions bound the texts, because a string_view need not end in a null character.
    std::fprintf(err_, "rayfold: %.*s: %.*s\n", static_cast<int>(path.size()), path.data(),
                 static_cast<int>(why.size()), why.data());
    std::fflush(err_);
}

void Console::printBanner() {
    // Sent as a Detail line, so quiet drops the banner, while the rest of the usage text goes
    // straight to write().
    line(MessageKind::Detail, local(bannerLine()));
}

void Console::printUsage() {
    printBanner();
    write("");
    std::string description = local(programName());
    for (const char* piece : kDescription) {
        description += piece;
    }
    write(description);
    write("");
    write("usage: " + local(programName()) + " results_directory [results_directory] ...");
}

void Console::flush() {
    std::fflush(out_);
}

// A heading replaces those at its own depth or deeper: a new directory ends the previous one's
// path file.
void Console::enterHeading(std::string_view text) {
    const size_t depth = depthOf(text);
    // This keeps the stored depths strictly rising. With headings at 0 and 2, a new one at 2
    // replaces only the second, and one at 0 replaces both.
    while (!headings_.empty() && headings_.back().depth >= depth) {
        headings_.pop_back();
    }
    headings_.push_back({depth, std::string(text), false});
}

void Console::showHeadingsAbove(size_t depth) {
    for (Heading& heading : headings_) {
        // Only headings less indented than the message are above it. The shown mark stops a second
        // warning in the same place from repeating them.
        if (heading.depth < depth && !heading.shown) {
            write(heading.text);
            heading.shown = true;
        }
    }
}

void Console::write(std::string_view text) {
    if (erase_ && eraseForOutput_) {
        erase_();
    }
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fputc('\n', out_);
}

}  // namespace rayfold
