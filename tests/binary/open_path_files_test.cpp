/*
 * Checks that reading one element pair split over many path files keeps few descriptors and little
 * heap, and that a path file altered after the build fails its queries with a reason. The tests
 * write an index with its path files into the fixture's directory, build a PathDataReader on that
 * index and read points through expectPointReads, which works out the expected powers from the
 * point number alone. Descriptor and heap figures are differences from a reading taken once the
 * set is written and before the reader exists, so that order has to stay.
 */
#include <gtest/gtest.h>

#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/OpenDescriptors.h"
#include "support/ResultSetFixture.h"
#include "support/TestFiles.h"
#include <rayfold/binary/BinaryOutputFileWrapper.h>
#include <rayfold/binary/PathDataReader.h>
#include <rayfold/binary/PathResults.h>

using namespace tarvix;
using binary::PathDataReader;
using binary::ResultRows;
using binary::ResultType;
using rayfold::test::openDescriptorCount;
using rayfold::test::ResultSetWriter;

namespace {

constexpr uint32_t kPointsPerFile = 2;

std::string pathFileName(uint32_t file) {
    std::string name = "p";
    return name.append(std::to_string(file)).append(".bin");
}

class OpenPathFilesTest : public rayfold::test::TempDirTest {
  protected:
    // Kind 1 pair (1, 2) whose points are split over `files` path files of two points each.
    std::string splitSet(uint32_t files, bool gzip) {
        ResultSetWriter set(dir_);
        // The set base has to cover the points of all the path files together: 100 files of two
        // points need 200.
        set.addPointToSetBase(files * kPointsPerFile);
        for (uint32_t k = 0; k < files; ++k) {
            // File k holds points 2k and 2k + 1, so the files join without a gap: file 3 covers
            // points 6 and 7. Path types 1 and 4 both pass the Cir selection, which gives the two
            // rows per point that expectPointReads asks for.
            set.addPaths(pathFileName(k), 1, 2, binary::PointToSetPathResults,
                         ResultSetWriter::pathFile(k * kPointsPerFile, kPointsPerFile, {1, 4}), 0,
                         's', gzip);
        }
        return set.saveIndex();
    }
};

// The fixture's path k of point p has power 1e-6 (p + 1) (k + 1)^2 W.
void expectPointReads(PathDataReader& reader, uint32_t point) {
    ResultRows rows;
    // A failed ASSERT leaves this helper, not the test that called it, so the caller's loop goes
    // on to its next point.
    ASSERT_TRUE(reader.queryPathData(rows, ResultType::Cir, point, 0, 0, 0))
        << point << ": " << reader.lastFailure().reason;
    ASSERT_EQ(rows.rowCount(), 2u) << point;
    // Rows follow the path order: (k + 1)^2 is 1 for row 0 and 4 for row 1, so point 3 gives 4e-6
    // and 16e-6 W.
    EXPECT_DOUBLE_EQ(binary::cirRowAt(rows, 0).power, 1e-6 * (point + 1)) << point;
    EXPECT_DOUBLE_EQ(binary::cirRowAt(rows, 1).power, 4e-6 * (point + 1)) << point;
}

TEST_F(OpenPathFilesTest, PairSplitOverManyFilesReadsWithBoundedDescriptors) {
    constexpr uint32_t kFiles = 100;
    constexpr uint32_t kPoints = kFiles * kPointsPerFile;
    // A reader told of reads forward keeps nothing of the files it left, and still answers for
    // them when asked after all.
    for (const auto pattern : {binary::ReadPattern::Anywhere, binary::ReadPattern::Forward}) {
        for (bool gzip : {false, true}) {
            SCOPED_TRACE(gzip ? "gzip" : "plain");
            SCOPED_TRACE(pattern == binary::ReadPattern::Forward ? "forward" : "anywhere");
            const QString index = QString::fromStdString(splitSet(kFiles, gzip));
            // Read after the set is written and before the reader is built, so the differences
            // below count what the reader itself holds open.
            const size_t before = openDescriptorCount();
            binary::DiagnosticLog messages;
            PathDataReader reader(index, binary::BuildMode::BinaryIndex, 1, 2, -1, -1, messages,
                                  pattern);
            ASSERT_TRUE(reader.isValid()) << reader.buildFailure().reason;
            // The build alone already opens files up to the limit, hence a test for equality and
            // not for an upper bound.
            size_t peak = openDescriptorCount() - before;
            EXPECT_EQ(peak, binary::BinaryOutputFileWrapper::maxOpenPathFiles);
            // In file order, then hopping 67 points at a time, so that every file is closed and
            // opened again, some in the middle of their data.
            for (uint32_t k = 0; k < 2 * kPoints; ++k) {
                // 67 and 200 have no common factor, so the second half visits each point once: 0,
                // 67, 134, 1, 68 and so on. Point 67 is the second one of file 33, which is how a
                // reopened file comes to be read from its middle.
                const uint32_t point = k < kPoints ? k : (k * 67) % kPoints;
                expectPointReads(reader, point);
                peak = std::max(peak, openDescriptorCount() - before);
            }
            EXPECT_EQ(peak, binary::BinaryOutputFileWrapper::maxOpenPathFiles);
            // The wrapper's own count has to match the descriptors seen from outside; a file left
            // open but no longer counted would show here.
            EXPECT_EQ(reader.wrapper().openPathFileCount(), peak);
        }
    }
}

// Heap in use, from the allocator's own figures; 0 where a sanitizer keeps its own heap.
size_t heapInUse() {
    // Counts the bytes handed out to the program, not the freed memory the allocator still keeps
    // for itself.
    return mallinfo2().uordblks;
}

TEST_F(OpenPathFilesTest, MemoryBeyondTheOpenFilesHoldsNoBuffers) {
    // Read buffer, inflater and window take about 100 KB for every gzip file kept open; beyond
    // the open ones a file costs its range, counts and offsets.
    constexpr size_t kBytesPerFileAtMost = 4 * 1024;
    const auto heapAfterReading = [&](uint32_t files) {
        const QString index = QString::fromStdString(splitSet(files, true));
        // The set and the index string exist by now, so their memory stays out of the difference.
        const size_t start = heapInUse();
        auto reader = std::make_unique<PathDataReader>(index, binary::BuildMode::BinaryIndex, 1, 2,
                                                       -1, -1, nullptr);
        for (uint32_t p = 0; p < files * kPointsPerFile; ++p) {
            expectPointReads(*reader, p);
        }
        // Computed while the reader is still alive; it is released only when the lambda returns.
        return heapInUse() - start;
    };
    const size_t few = heapAfterReading(80);
    // Both sets use the names p0.bin onwards. The directory itself goes with its contents, so it
    // has to be made again before the second set is written.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    const size_t many = heapAfterReading(200);
    if (few == 0) {
        GTEST_SKIP() << "the allocator reports no figures";
    }
    // The second set has 120 more files, which may add 480 KiB together. Had each of them kept its
    // 100 KB of buffers, the growth would be about 12 MB.
    EXPECT_LT(many, few + 120 * kBytesPerFileAtMost) << few << " " << many;
}

TEST_F(OpenPathFilesTest, AReaderReadForwardKeepsNoOffsetsOfTheFilesItLeft) {
    // Eight files of 4,000 points: every file's offsets, kept, take far more than one file's.
    constexpr uint32_t kFiles = 8;
    constexpr uint32_t kPoints = 4000;
    ResultSetWriter set(dir_);
    set.addPointToSetBase(kFiles * kPoints);
    for (uint32_t k = 0; k < kFiles; ++k) {
        // File k starts at point 4000 k, so file 1 covers points 4000 to 7999.
        set.addPaths(pathFileName(k), 1, 2, binary::PointToSetPathResults,
                     ResultSetWriter::pathFile(k * kPoints, kPoints, {1, 4}));
    }
    const QString index = QString::fromStdString(set.saveIndex());
    // Both runs read the same files in the same order, so the read pattern is what sets their heap
    // figures apart.
    const auto heapAfterReading = [&](binary::ReadPattern pattern) {
        const size_t start = heapInUse();
        binary::DiagnosticLog messages;
        PathDataReader reader(index, binary::BuildMode::BinaryIndex, 1, 2, -1, -1, messages,
                              pattern);
        for (uint32_t p = 0; p < kFiles * kPoints; ++p) {
            expectPointReads(reader, p);
        }
        return heapInUse() - start;
    };
    const size_t anywhere = heapAfterReading(binary::ReadPattern::Anywhere);
    const size_t forward = heapAfterReading(binary::ReadPattern::Forward);
    if (anywhere == 0) {
        GTEST_SKIP() << "the allocator reports no figures";
    }
    // Counts four bytes a point, 16,000 bytes for a file.
    const size_t oneFileOfOffsets = kPoints * sizeof(uint32_t);
    // The forward reader may still hold the offsets of two files, so the gap asked for is 6 x
    // 16,000 = 96,000 bytes. Adding on the left avoids an unsigned subtraction that would wrap if
    // forward were the larger.
    EXPECT_LT(forward + (kFiles - 2) * oneFileOfOffsets, anywhere) << forward << " " << anywhere;
}

// One way to alter a file behind the reader's back. The reason holds just the beginning of the
// expected text.
struct ChangeCase {
    const char* name;
    void (*change)(const std::string& path);
    const char* reason;
};

void appendByte(const std::string& path) {
    // The temporary stream closes at the end of this statement, so the extra byte is written
    // before the next query looks at the file.
    std::ofstream(path, std::ios::binary | std::ios::app).put('\0');
}

// Keeps the size and moves the modification time by a fixed five seconds, so the case does not
// depend on how finely the file system stores times.
void touchLater(const std::string& path) {
    const auto time = std::filesystem::last_write_time(path);
    std::filesystem::last_write_time(path, time + std::chrono::seconds(5));
}

void removeFile(const std::string& path) {
    std::filesystem::remove(path);
}

TEST_F(OpenPathFilesTest, FileChangedAfterTheBuildFailsItsQueriesWithAReason) {
    const ChangeCase cases[] = {
        {"longer", appendByte, "changed since it was opened: "},
        {"touched", touchLater, "changed since it was opened: modified again"},
        {"removed", removeFile, "No such file or directory"},
    };
    for (const ChangeCase& c : cases) {
        for (bool gzip : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (gzip ? " gzip" : " plain"));
            // More files than stay open: the build suspends the last ones.
            constexpr uint32_t kFiles = binary::BinaryOutputFileWrapper::maxOpenPathFiles + 2;
            const QString index = QString::fromStdString(splitSet(kFiles, gzip));
            QString messages;
            PathDataReader reader(index, binary::BuildMode::BinaryIndex, 1, 2, -1, -1, &messages);
            ASSERT_TRUE(reader.isValid());
            const std::string changed = path(pathFileName(kFiles - 1));
            c.change(changed);
            // Point 0 lies in the first file, which was not altered: one changed file must not
            // stop the reader from serving the others.
            expectPointReads(reader, 0);
            ResultRows rows;
            // The first point of the changed file, which the reader has to open again to answer.
            EXPECT_FALSE(reader.queryPathData(rows, ResultType::Cir, (kFiles - 1) * kPointsPerFile,
                                              0, 0, 0));
            EXPECT_EQ(reader.lastFailure().file, changed);
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix and leaves the details after it open.
            EXPECT_EQ(reader.lastFailure().reason.rfind(c.reason, 0), 0u)
                << reader.lastFailure().reason;
            EXPECT_EQ(rows.rowCount(), 0u);
        }
    }
}

}  // namespace
