/*
 * Checks where the messages of a path data reader go and what each one carries. A reader builds
 * its cache when constructed and may read path files again when queried; both steps report to a
 * log passed in, to a message text, or to standard output by default. The tests write result sets
 * to a temporary directory, run readers over them and compare the entries with the captured
 * output. Messages from the cache build and remarks from the file readers are told apart by their
 * source, which a log can use to decline some of them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CapturedOutput.h"
#include "support/ResultSetFixture.h"
#include "support/TestFiles.h"
#include "writer/TextIndexWriter.h"
#include <rayfold/binary/Diagnostics.h>
#include <rayfold/binary/PathDataReader.h>

using namespace tarvix;
using binary::BuildMode;
using binary::Diagnostic;
using binary::DiagnosticKind;
using binary::DiagnosticLog;
using binary::DiagnosticSource;
using binary::PathDataReader;
using rayfold::test::ResultSetWriter;

namespace {

class DiagnosticsTest : public rayfold::test::TempDirTest {
  protected:
    // Kind 1 pair (1, 2), points 0..3: "a.bin" (legacy preamble) holds 0..1 with 2 transmitter
    // elements, 1 receiver element, 1 instance; "b.bin" holds 2..3 with 1, 2 and 3.
    std::string twoFileSet() {
        // The writer is local because only the files on disk and the returned index path are
        // needed later.
        ResultSetWriter set(dir_);
        set.addPointToSetBase(4);
        auto first = ResultSetWriter::pathFile(0, 2, {1}, 2, 1, 1);
        // The legacy form makes a remark appear each time the header of a.bin is read, which lets
        // the tests count the reads.
        first.form = writer::PreambleForm::Legacy;
        set.addPaths("a.bin", 1, 2, binary::PointToSetPathResults, first);
        set.addPaths("b.bin", 1, 2, binary::PointToSetPathResults,
                     ResultSetWriter::pathFile(2, 2, {1}, 1, 2, 3));
        return set.saveIndex();
    }

    // Joins the entries in order with a newline after each, the form in which they appear on
    // standard output.
    static std::string printed(const std::vector<Diagnostic>& entries) {
        std::string lines;
        for (const Diagnostic& entry : entries) {
            lines += entry.text + "\n";
        }
        return lines;
    }
};

// Runs the same build and query three times: with a log, with the default output and with the
// messages dropped. The log must hold exactly the lines that the default prints.
TEST_F(DiagnosticsTest, ASinkReceivesEveryLineWithItsKindSourceAndFile) {
    const QString index = QString::fromStdString(twoFileSet());
    DiagnosticLog log;
    const std::string output = rayfold::test::capturedOutput([&] {
        PathDataReader reader(index, BuildMode::BinaryIndex, 1, 2, -1, -1, log);
        // Inside the lambda a failed assertion leaves only the lambda, so the checks after the
        // capture still run.
        ASSERT_TRUE(reader.isValid());
        binary::ResultRows rows;
        EXPECT_TRUE(reader.queryPathData(rows, binary::ResultType::Cir, 0, 0, 0, 0));
    });
    EXPECT_EQ(output, "");

    // The build reads a.bin's header once, the first query once more.
    std::vector<const Diagnostic*> legacy;
    // Separates the remarks of the file readers from the build messages. In a successful build the
    // latter are notes without a reason.
    for (const Diagnostic& entry : log.entries()) {
        if (entry.source == DiagnosticSource::FileReader) {
            legacy.push_back(&entry);
        } else {
            EXPECT_EQ(entry.kind, DiagnosticKind::Note) << entry.text;
            EXPECT_TRUE(entry.reason.empty()) << entry.text;
            // A line about one file names it; the others are about the set, and name the index.
            std::string file = path("set.bin.idx");
            // The name must follow a colon and a space, as in "Found stationary loc: rx.sloc". A
            // line without such a match, like the first search line, is expected to name the
            // index.
            for (const char* name : {"rx.sloc", "set.inst", "a.bin", "b.bin"}) {
                if (entry.text.find(std::string(": ") + name) != std::string::npos) {
                    file = path(name);
                }
            }
            EXPECT_EQ(entry.file, file) << entry.text;
        }
    }
    ASSERT_EQ(legacy.size(), 2u);
    for (const Diagnostic* entry : legacy) {
        EXPECT_EQ(entry->text, "Legacy paths file...");
        EXPECT_EQ(entry->kind, DiagnosticKind::Note);
        EXPECT_EQ(entry->file, path("a.bin"));
    }
    // The query comes after the build, so its remark is the last entry.
    EXPECT_EQ(log.entries().back().text, "Legacy paths file...");
    EXPECT_EQ(log.entries().front().text, "Index file, search for Tx set id: 1, Rx set id: 2");

    // Left to itself the reader prints the same lines in the same order; dropped, none.
    const std::string byDefault = rayfold::test::capturedOutput([&] {
        PathDataReader reader(index, BuildMode::BinaryIndex, 1, 2, -1, -1);
        binary::ResultRows rows;
        EXPECT_TRUE(reader.queryPathData(rows, binary::ResultType::Cir, 0, 0, 0, 0));
    });
    EXPECT_EQ(byDefault, printed(log.entries()));
    const std::string dropped = rayfold::test::capturedOutput([&] {
        PathDataReader reader(index, BuildMode::BinaryIndex, 1, 2, -1, -1,
                              binary::discardedDiagnostics());
        binary::ResultRows rows;
        EXPECT_TRUE(reader.queryPathData(rows, binary::ResultType::Cir, 0, 0, 0, 0));
    });
    EXPECT_EQ(dropped, "");
}

// The earlier form collects the build's lines in a text and leaves the files' lines on
// standard output, as the export relies on.
TEST_F(DiagnosticsTest, MessageTextFormKeepsFileLinesOnStandardOutput) {
    const QString index = QString::fromStdString(twoFileSet());
    QString messages;
    const std::string output = rayfold::test::capturedOutput([&] {
        PathDataReader reader(index, BuildMode::BinaryIndex, 1, 2, -1, -1, &messages);
        // Without a point argument this call reads the header of a.bin again, which accounts for
        // the second legacy line expected below.
        EXPECT_EQ(reader.txElementCount(), 2);
    });
    EXPECT_EQ(output, "Legacy paths file...\nLegacy paths file...\n");
    EXPECT_TRUE(messages.startsWith("Index file, search for Tx set id: 1, Rx set id: 2\n"));
    EXPECT_FALSE(messages.contains("Legacy"));
    // Newlines only separate the messages, so the text does not end with one.
    EXPECT_FALSE(messages.endsWith('\n'));
}

// Takes the file readers' remarks only, as the export's sink does.
class FileRemarksOnly : public DiagnosticLog {
  public:
    // Declines messages of the cache build and accepts any other source.
    bool takes(DiagnosticSource source) const override {
        return source != DiagnosticSource::CacheBuild;
    }
};

// The last log entry explains the failure, and buildFailure() repeats its file and reason only
// when a file is at fault. The cases are prepared first and run afterwards from one directory.
TEST_F(DiagnosticsTest, FailedBuildNamesTheFileAtFaultAndWhy) {
    struct Case {
        const char* name;
        std::string index;
        int32_t txPoint;
        int32_t rxPoint;
        DiagnosticKind kind;
        std::string file;  // empty: no file is at fault
        std::string reason;
    };
    std::vector<Case> cases;
    {
        // Each block saves its index under its own name because the readers run after the last
        // block. Files with fixed names, such as set.inst, are shared, so the latest block to
        // write one decides its contents.
        ResultSetWriter set(dir_);
        set.addPointToSetBase(2);
        set.listPaths("gone.bin", 1, 2, binary::PointToSetPathResults);
        const std::string index = set.saveIndex("missing.bin.idx");
        cases.push_back({"missing path file", index, -1, -1, DiagnosticKind::Error,
                         path("gone.bin"), "No such file or directory"});
        // Uses the same index again: the request itself is wrong, so no file is named and the
        // missing path file is not what gets reported.
        cases.push_back({"both points", index, 0, 0, DiagnosticKind::Error, "",
                         "a transmitter point and a receiver point cannot both be selected"});
    }
    {
        ResultSetWriter set(dir_);
        set.addPointToSetBase(200);
        // The files cover points 0 to 99 and 150 to 199, so the reason names the skipped points
        // 100 to 149.
        set.addPaths("g0.bin", 1, 2, binary::PointToSetPathResults,
                     ResultSetWriter::pathFile(0, 100));
        set.addPaths("g1.bin", 1, 2, binary::PointToSetPathResults,
                     ResultSetWriter::pathFile(150, 50));
        const std::string index = set.saveIndex("gap.bin.idx");
        cases.push_back({"gap", index, -1, -1, DiagnosticKind::Error, index,
                         "the path results of the pair skip receiver points 100 to 149"});
    }
    {
        // Without the base set the index has no location file. This is reported as a warning, yet
        // the reader is still invalid and the index counts as the file at fault.
        ResultSetWriter set(dir_);
        set.addInstances("set.inst", 1);
        set.addPaths("p.bin", 1, 2, binary::PointToSetPathResults, ResultSetWriter::pathFile(0, 1));
        const std::string index = set.saveIndex("nolocations.bin.idx");
        cases.push_back({"no location file", index, -1, -1, DiagnosticKind::Warning, index,
                         "lists no location file for txSet 1 and rxSet 2"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiagnosticLog log;
        PathDataReader reader(QString::fromStdString(c.index), BuildMode::BinaryIndex, 1, 2,
                              c.txPoint, c.rxPoint, log);
        ASSERT_FALSE(reader.isValid());
        // Ends the test on an empty log, since back() below needs at least one entry.
        ASSERT_FALSE(log.entries().empty());
        const Diagnostic& last = log.entries().back();
        EXPECT_EQ(last.kind, c.kind);
        EXPECT_EQ(last.source, DiagnosticSource::CacheBuild);
        EXPECT_EQ(last.file, c.file);
        EXPECT_EQ(last.reason, c.reason);
        // Only a file at fault makes a build failure.
        EXPECT_EQ(reader.buildFailure().file, c.file);
        // With both points selected the log entry has a reason, but buildFailure() stays empty.
        EXPECT_EQ(reader.buildFailure().reason, c.file.empty() ? "" : c.reason);

        // A sink that declines the build's messages is told none, and the failure is the same.
        FileRemarksOnly remarks;
        const PathDataReader quiet(QString::fromStdString(c.index), BuildMode::BinaryIndex, 1, 2,
                                   c.txPoint, c.rxPoint, remarks);
        EXPECT_EQ(quiet.buildFailure().file, reader.buildFailure().file);
        EXPECT_EQ(quiet.buildFailure().reason, reader.buildFailure().reason);
        for (const Diagnostic& entry : remarks.entries()) {
            EXPECT_NE(entry.source, DiagnosticSource::CacheBuild) << entry.text;
        }
    }
}

// Counts for a given point come from what the build has already stored, in both index forms.
// Points 0 and 1 take their values from a.bin and points 2 and 3 from b.bin, while point 4 lies
// past the end and gives zeros.
TEST_F(DiagnosticsTest, CountsOfThePointsFileReadNothing) {
    const std::string binaryIndex = twoFileSet();
    // The text index lists the same two path files with the same point ranges, so one table of
    // expected values serves both modes.
    writer::saveTextLines(path("set.txt"), {writer::textIndexPathsLine(0, 1, "a.bin"),
                                            writer::textIndexPathsLine(2, 3, "b.bin")});
    struct Expected {
        uint32_t point;
        uint16_t tx;
        uint16_t rx;
        uint16_t instances;
    };
    const Expected expected[] = {
        {0, 2, 1, 1}, {1, 2, 1, 1}, {2, 1, 2, 3}, {3, 1, 2, 3}, {4, 0, 0, 0}};
    for (const auto& [index, mode] : {std::pair{binaryIndex, BuildMode::BinaryIndex},
                                      {path("set.txt"), BuildMode::TextIndex}}) {
        SCOPED_TRACE(index);
        DiagnosticLog log;
        const PathDataReader reader(QString::fromStdString(index), mode, 1, 2, -1, -1, log);
        ASSERT_TRUE(reader.isValid());
        // Drops the messages of the build, so the check for an empty log after the loop covers
        // only the count calls.
        log.clear();
        for (const Expected& e : expected) {
            EXPECT_EQ(reader.txElementCount(e.point), e.tx) << e.point;
            EXPECT_EQ(reader.rxElementCount(e.point), e.rx) << e.point;
            EXPECT_EQ(reader.instanceCount(e.point), e.instances) << e.point;
        }
        EXPECT_TRUE(log.entries().empty());  // the legacy a.bin was not read again
    }
}

}  // namespace
