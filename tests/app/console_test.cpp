#include <stdio.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/Console.h"

namespace {

using rayfold::Console;
using rayfold::MessageKind;

// Everything a Console wrote into one temporary file standing for both streams.
std::string contentsOf(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[256];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
    }
    return text;
}

struct Line {
    MessageKind kind;
    const char* text;
};

// Two directories as the run tells them: the first fails to load, the second has two path
// files, a warning under the second and a write error; a detail line of each kind around them.
const std::vector<Line> kRun = {
    {MessageKind::Detail, "rayfold - version: 1.0.0.0 (64-bit), r1"},
    {MessageKind::Detail, ""},
    {MessageKind::Detail, "Adding directory for processing: a"},
    {MessageKind::Detail, ""},
    {MessageKind::Heading, "Loading result set for: a"},
    {MessageKind::Error, "  Error: Found 0 binary index files (*.bin.idx); expecting exactly 1."},
    {MessageKind::Error, "  Error: Unable to load data from: a"},
    {MessageKind::Detail, ""},
    {MessageKind::Heading, "Loading result set for: b"},
    {MessageKind::Detail, "  Loaded binary index file: /b/x.bin.idx"},
    {MessageKind::Heading, "  Processing binary paths file: one.p2s"},
    {MessageKind::Detail, "    Writing CSV file: /b/one.csv"},
    {MessageKind::Heading, "  Processing binary paths file: two.p2s"},
    {MessageKind::Warning, "    Warning: Path ids file /b/p.p2m does not exist"},
    {MessageKind::Detail, "    Writing CSV file: /b/two.csv"},
    {MessageKind::Error, "    Error: Unable to write CSV file: /b/two.csv"},
    {MessageKind::Error, "  Error: Unable to write CSV files for: b"},
    {MessageKind::Detail, ""},
    {MessageKind::Heading, "Loading result set for: c"},
    {MessageKind::Heading, "  Processing binary paths file: three.p2s"},
    {MessageKind::Detail, ""},
};

std::string replay(bool quiet) {
    std::FILE* file = std::tmpfile();
    {
        Console console(quiet, file, file);
        for (const Line& line : kRun) {
            console.line(line.kind, line.text);
        }
    }
    std::string text = contentsOf(file);
    std::fclose(file);
    return text;
}

TEST(Console, WithoutQuietEveryLineAsGiven) {
    std::string expected;
    for (const Line& line : kRun) {
        expected += std::string(line.text) + "\n";
    }
    EXPECT_EQ(replay(false), expected);
}

TEST(Console, QuietKeepsWarningsAndErrorsUnderTheirHeadingsOnce) {
    // Directory c and path file one.p2s had nothing to say, so they are not shown; two.p2s is
    // shown once for its warning and its error; the directory error needs only its directory.
    EXPECT_EQ(replay(true),
              "Loading result set for: a\n"
              "  Error: Found 0 binary index files (*.bin.idx); expecting exactly 1.\n"
              "  Error: Unable to load data from: a\n"
              "Loading result set for: b\n"
              "  Processing binary paths file: two.p2s\n"
              "    Warning: Path ids file /b/p.p2m does not exist\n"
              "    Error: Unable to write CSV file: /b/two.csv\n"
              "  Error: Unable to write CSV files for: b\n");
}

TEST(Console, ProgressLineIsClearedBeforeWhatSharesItsTerminal) {
    struct Case {
        bool sharesStandardOutput;
        const char* expected;
    } cases[] = {
        {false, "a\n[erased]rayfold: p: why\n"},
        {true, "[erased]a\n[erased]rayfold: p: why\n"},
    };
    for (const Case& c : cases) {
        std::FILE* file = std::tmpfile();
        {
            Console console(false, file, file);
            console.setDisplayEraser([file] { std::fputs("[erased]", file); },
                                     c.sharesStandardOutput);
            console.line(MessageKind::Detail, "a");
            console.reason("p", "why");
        }
        EXPECT_EQ(contentsOf(file), c.expected);
        std::fclose(file);
    }
}

// A stream standing for standard error that notes, at each write, how many bytes of standard
// output had reached its file by then.
struct ErrorWitness {
    std::FILE* out = nullptr;
    std::vector<std::pair<long, std::string>> writes;

    static ssize_t write(void* cookie, const char* data, size_t size) {
        auto* self = static_cast<ErrorWitness*>(cookie);
        struct stat info {};
        ::fstat(::fileno(self->out), &info);
        self->writes.emplace_back(static_cast<long>(info.st_size), std::string(data, size));
        return static_cast<ssize_t>(size);
    }
};

TEST(Console, StandardOutputIsInItsFileBeforeAReasonIsWritten) {
    std::FILE* out = std::tmpfile();
    std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
    ErrorWitness witness{out, {}};
    std::FILE* err =
        ::fopencookie(&witness, "w", {nullptr, &ErrorWitness::write, nullptr, nullptr});
    const std::string error = "    Error: Unable to write CSV file: /b/two.csv";
    {
        Console console(true, out, err);
        console.line(MessageKind::Error, error);
        console.reason("/b/two.csv", "No space left on device");
    }
    std::fclose(err);
    ASSERT_EQ(witness.writes.size(), 1u);
    EXPECT_EQ(witness.writes[0].first, static_cast<long>(error.size() + 1));
    EXPECT_EQ(witness.writes[0].second, "rayfold: /b/two.csv: No space left on device\n");
    std::fclose(out);
}

}  // namespace
