#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/RunMessages.h"

namespace rayfold {

// Standard output of the command line: the banner, the usage text and the run's lines, and the
// reasons on standard error. Quiet keeps only warnings and errors, each preceded by the
// headings it belongs under (shown once, when the first message below them comes).
class Console : public RunMessages {
  public:
    explicit Console(bool quiet, std::FILE* out = stdout, std::FILE* err = stderr);
    ~Console() override;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void line(MessageKind kind, std::string_view text) override;
    void reason(std::string_view path, std::string_view why) override;
    void lines(MessageKind kind, std::string_view block) override;

    void printBanner();
    // The text of a run without directories: banner, what rayfold does, the usage line.
    void printUsage();

    void flush();
    // A display on standard error (the progress line) that must be cleared before each reason,
    // and before each line of standard output when that goes to the same terminal.
    void setDisplayEraser(std::function<void()> erase, bool sharesStandardOutput) {
        erase_ = std::move(erase);
        eraseForOutput_ = sharesStandardOutput;
    }

  private:
    struct Heading {
        size_t depth;  // leading blanks: the lines' own nesting
        std::string text;
        bool shown;
    };

    void enterHeading(std::string_view text);
    void showHeadingsAbove(size_t depth);
    void write(std::string_view text);

    bool quiet_;
    std::FILE* out_;
    std::FILE* err_;
    std::vector<Heading> headings_;
    std::function<void()> erase_;
    bool eraseForOutput_ = false;
};

}  // namespace rayfold
