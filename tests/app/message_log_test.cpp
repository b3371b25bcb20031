/*
 * Checks that a log of messages, replayed into a receiver, gives back what was told to it, in the
 * same order and with the same contents. Generated messages are fed either to the log or straight
 * to a receiver, and the two results are compared. One test uses a recorder that stores each call,
 * replays twice and then goes on adding; the other uses a console writing to a temporary file, in
 * quiet mode and in full. The messages are chosen by the point number, so every run feeds the same
 * sequence.
 */
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/MessageLog.h"
#include "app/cli/Console.h"

namespace {

using rayfold::Console;
using rayfold::MessageKind;
using rayfold::MessageLog;
using rayfold::RunMessages;

// One message as a comparable value. For a line, first is the text and second is empty; for a
// reason, first is the path and second the explanation, and kind keeps the same filler on both
// sides so that it never decides a comparison.
struct Told {
    bool isReason = false;
    MessageKind kind = MessageKind::Detail;
    std::string first;
    std::string second;

    bool operator==(const Told&) const = default;
};

Told lineOf(MessageKind kind, std::string text) {
    return {false, kind, std::move(text), {}};
}

Told reasonOf(std::string path, std::string why) {
    return {true, MessageKind::Detail, std::move(path), std::move(why)};
}

// Takes what it is told one call at a time, as every receiver without a block form of its own.
class Recorder : public RunMessages {
  public:
    void line(MessageKind kind, std::string_view text) override {
        // The view is copied into a string, since it need not stay valid after the call.
        told.push_back(lineOf(kind, std::string(text)));
    }
    void reason(std::string_view path, std::string_view why) override {
        told.push_back(reasonOf(std::string(path), std::string(why)));
    }
    std::vector<Told> told;
};

void tell(const std::vector<Told>& messages, RunMessages& to) {
    for (const Told& m : messages) {
        if (m.isReason) {
            to.reason(m.first, m.second);
        } else {
            to.line(m.kind, m.first);
        }
    }
}

// A directory's worth of lines, several times what a log keeps in memory, with what does not fit
// a block in between: lines holding or ending in a line feed, empty lines, lines longer than a
// block, a read chunk and the part kept in memory, and reasons.
std::vector<Told> manyMessages(int pointsFrom, int points) {
    std::vector<Told> all;
    for (int p = pointsFrom; p < pointsFrom + points; ++p) {
        const std::string point = std::to_string(p);
        // The intervals 1000, 777, 2500 and 3001 drift against each other, so the unusual messages
        // fall at varying places among the plain lines. Point 0 gets both a heading and the
        // warning group.
        if (p % 1000 == 0) {
            all.push_back(lineOf(MessageKind::Heading, "  Processing binary paths file: " + point));
        }
        all.push_back(
            lineOf(MessageKind::Detail, "    Writing CSV file: /d/cir." + point + ".csv"));
        if (p % 777 == 0) {
            all.push_back(lineOf(MessageKind::Warning, "    Warning: point " + point));
            all.push_back(lineOf(MessageKind::Error, "    Error: Unable to write: " + point));
            all.push_back(reasonOf("/d/cir." + point + ".csv", "disk full"));
        }
        if (p % 2500 == 1) {
            all.push_back(lineOf(MessageKind::Detail, ""));
            all.push_back(lineOf(MessageKind::Detail, "    name with\na line feed " + point));
            all.push_back(lineOf(MessageKind::Warning, "    ends in a line feed\n"));
        }
        if (p % 3001 == 2) {
            // The first 12,000 points reach each size: points 2 and 6004 are even and give 20,000
            // characters, 3003 is odd and divisible by three and gives 70,000, and 9005 is neither
            // and gives 300,000.
            const size_t size = p % 2 == 0 ? 20'000 : (p % 3 == 0 ? 70'000 : 300'000);
            all.push_back(lineOf(MessageKind::Detail, std::string(size, 'x') + point));
        }
    }
    return all;
}

TEST(MessageLog, TellsEveryMessageAgainInOrderAsOftenAsAsked) {
    const std::vector<Told> first = manyMessages(0, 12'000);
    const std::vector<Told> later = manyMessages(12'000, 3'000);
    MessageLog log;
    tell(first, log);
    // The second pass shows that a replay leaves the log's contents in place.
    for (int time = 0; time < 2; ++time) {
        Recorder recorder;
        log.replayTo(recorder);
        ASSERT_EQ(recorder.told.size(), first.size());
        // Compared inside EXPECT_TRUE so that a failure does not try to print thousands of
        // messages.
        EXPECT_TRUE(recorder.told == first);
    }
    // Messages kept after a replay follow those before it.
    tell(later, log);
    Recorder recorder;
    log.replayTo(recorder);
    std::vector<Told> both = first;
    both.insert(both.end(), later.begin(), later.end());
    ASSERT_EQ(recorder.told.size(), both.size());
    EXPECT_TRUE(recorder.told == both);
}

// Returns what a console prints for the messages, told directly or by way of a log. Both of the
// console's streams go to one file, so the order between normal and error output is part of the
// text.
std::string consoleText(bool quiet, const std::vector<Told>& messages, bool throughLog) {
    std::FILE* file = std::tmpfile();
    {
        Console console(quiet, file, file);
        if (throughLog) {
            MessageLog log;
            tell(messages, log);
            log.replayTo(console);
        } else {
            tell(messages, console);
        }
    }
    // The C library needs a flush or a reposition between writing to a stream and reading from it.
    // By now the console is destroyed, so nothing more is written.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[1 << 16];
    for (size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, n);
    }
    std::fclose(file);
    return text;
}

TEST(MessageLog, AConsoleShowsAToldLogAsTheMessagesThemselves) {
    const std::vector<Told> messages = manyMessages(0, 8'000);
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "every line");
        const std::string direct = consoleText(quiet, messages, false);
        // In quiet mode too something has to be printed, otherwise two empty texts would pass as
        // equal.
        ASSERT_FALSE(direct.empty());
        EXPECT_TRUE(consoleText(quiet, messages, true) == direct);
    }
}

}  // namespace
