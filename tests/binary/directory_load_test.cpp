#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/ResultSetFixture.h"
#include "support/TestFiles.h"
#include "writer/LocationWriter.h"
#include <rayfold/binary/DirectoryLoad.h>
#include <rayfold/binary/GeoPoint.h>
#include <rayfold/binary/PathDataReader.h>

using namespace tarvix;
using binary::DiagnosticLog;
using binary::DirectoryLoad;
using binary::PathDataReader;
using rayfold::test::ResultSetWriter;

namespace {

// Each diagnostic as one line: kind, source, file and text.
std::vector<std::string> linesOf(const DiagnosticLog& log) {
    std::vector<std::string> lines;
    for (const binary::Diagnostic& d : log.entries()) {
        lines.push_back(std::to_string(static_cast<int>(d.kind)) +
                        std::to_string(static_cast<int>(d.source)) + " " + d.file + " " + d.text);
    }
    return lines;
}

class DirectoryLoadTest : public rayfold::test::TempDirTest {
  protected:
    // A point-to-set pair of three points whose receiver locations are in the legacy form, so
    // that reading them says so.
    std::string writeSet() {
        ResultSetWriter set(dir_);
        set.addPointToSetBase(3);
        writer::saveFile(set.path("rx.sloc"),
                         writer::stationaryLocationsBytes(ResultSetWriter::stationarySet(0, 2),
                                                          writer::PreambleForm::Legacy));
        set.addPaths("p.bin", 1, 2, binary::PointToSetPathResults, ResultSetWriter::pathFile(0, 3));
        return set.saveIndex();
    }
};

// Readers over one load tell every message a reader of its own would, though the load read
// the listed files once: once it has, they may go from the disk and later pairs still build,
// with the same messages and locations.
TEST_F(DirectoryLoadTest, PairsOverOneLoadTellWhatTheirOwnReadsWould) {
    const QString index = QString::fromStdString(writeSet());
    DiagnosticLog own;
    const PathDataReader alone(index, binary::BuildMode::BinaryIndex, 1, 2, 0, -1, own);
    ASSERT_TRUE(alone.isValid());
    const std::vector<std::string> expected = linesOf(own);
    ASSERT_NE(std::find(expected.begin(), expected.end(),
                        "01 " + path("rx.sloc") + " Legacy stationary locations file..."),
              expected.end());

    const auto load = std::make_shared<const DirectoryLoad>(index);
    DiagnosticLog first;
    const PathDataReader shared(load, 1, 2, 0, -1, first);
    ASSERT_TRUE(shared.isValid());
    EXPECT_EQ(linesOf(first), expected);
    // The rx element of location k lies at x = 10 k.
    const auto xOf = [](const PathDataReader& reader, uint32_t point) {
        const binary::StationaryLocation* location = reader.wrapper().locationOfPoint(point);
        return location == nullptr
                   ? -1.0
                   : dynamic_cast<const binary::CartesianPoint&>(*location->rxElements[0].gPoint).x;
    };
    EXPECT_EQ(xOf(shared, 2), 20.0);

    for (const char* name : {"rx.sloc", "tx.sloc", "set.inst", "tx.ant", "rx.ant"}) {
        std::filesystem::remove(path(name));
    }
    DiagnosticLog later;
    const PathDataReader again(load, 1, 2, 0, -1, later);
    ASSERT_TRUE(again.isValid());
    EXPECT_EQ(linesOf(later), expected);
    EXPECT_EQ(again.receiverPointCount(), 3u);
    EXPECT_EQ(xOf(again, 1), 10.0);
    DiagnosticLog fresh;
    const PathDataReader afterwards(index, binary::BuildMode::BinaryIndex, 1, 2, 0, -1, fresh);
    EXPECT_FALSE(afterwards.isValid());
}

// A listed file that does not open is recorded, not reported: only a pair that needs it fails,
// with the reason a reader of its own gives.
TEST_F(DirectoryLoadTest, AFileThatDoesNotOpenFailsOnlyThePairsThatNeedIt) {
    const QString index = QString::fromStdString(writeSet());
    std::filesystem::remove(path("set.inst"));
    const auto load = std::make_shared<const DirectoryLoad>(index);
    ASSERT_TRUE(load->indexLoaded());

    DiagnosticLog own;
    const PathDataReader alone(index, binary::BuildMode::BinaryIndex, 1, 2, 0, -1, own);
    DiagnosticLog log;
    const PathDataReader shared(load, 1, 2, 0, -1, log);
    EXPECT_FALSE(shared.isValid());
    EXPECT_EQ(shared.buildFailure().file, path("set.inst"));
    EXPECT_EQ(shared.buildFailure().reason, alone.buildFailure().reason);
    EXPECT_EQ(linesOf(log), linesOf(own));
}

}  // namespace
