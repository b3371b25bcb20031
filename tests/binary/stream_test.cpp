/*
 * Checks BinaryStream, which reads plain and gzip data from a file or from memory through the same
 * calls. The parameterised Stream tests run four times, once per storage form and source, and
 * expect identical answers in all four. Each opens its bytes through openWith and then follows one
 * stream through reads, seeks and skips, so every expectation depends on the position left by the
 * calls before it. The StreamLife tests cover opening, closing and reopening, where the kind of
 * file or the mode matters rather than the storage form.
 */
#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/TestFiles.h"
#include <rayfold/binary/BinaryStream.h>

namespace {

using tarvix::binary::BinaryStream;

std::vector<uint8_t> countingBytes(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        // The cast keeps the low eight bits, giving 3, 10, 17 and so on. Because 7 is odd, the
        // values repeat only after 256 bytes, so a read that lands a few bytes off gets a
        // different value.
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return bytes;
}

// Parameters: stored gzip-compressed, read from memory.
class Stream : public rayfold::test::TempDirTest,
               public ::testing::WithParamInterface<std::tuple<bool, bool>> {
  protected:
    bool gzip() const { return std::get<0>(GetParam()); }
    bool memory() const { return std::get<1>(GetParam()); }
    // Opens `bytes`, stored plain or gzip-compressed, from a file or from memory.
    void openWith(BinaryStream& stream, const std::vector<uint8_t>& bytes) {
        if (memory()) {
            // The bytes are kept in the fixture rather than in a local, so they outlast the stream
            // that each test body holds.
            stored_ = gzip() ? tarvix::writer::gzipBytes(bytes) : bytes;
            stream.openMemory(stored_, "data");
        } else {
            // The last argument stays false even when the file was saved compressed, so the stream
            // must recognise gzip data by itself when reading.
            stream.open(save("data", bytes, gzip()), BinaryStream::Read, false);
        }
        // ASSERT_TRUE returns from the function it stands in, which therefore has to be void.
        ASSERT_TRUE(stream.isOpen()) << stream.failureReason();
    }
    std::vector<uint8_t> stored_;
};

TEST_P(Stream, ReadsTheOriginalBytesInPiecesOfAnySize) {
    const auto source = countingBytes(300000);  // beyond one read buffer
    BinaryStream stream;
    openWith(stream, source);
    std::vector<uint8_t> got(source.size());
    size_t done = 0;
    // Pieces grow as 1, 4, 13, 40 up to 88573. Eleven of them cover 132854 bytes, and std::min
    // trims the twelfth from 265720 to the 167146 still left, so the loop ends exactly at the end
    // of the data without a short read.
    for (size_t piece = 1; done < got.size(); piece = piece * 3 + 1) {
        const size_t n = std::min(piece, got.size() - done);
        ASSERT_EQ(stream.read(got.data() + done, 1, n), static_cast<int32_t>(n));
        done += n;
    }
    EXPECT_EQ(got, source);
    EXPECT_FALSE(stream.shortRead());
    EXPECT_EQ(stream.position(), static_cast<int64_t>(source.size()));
}

TEST_P(Stream, ReadReturnsBytesNotElements) {
    BinaryStream stream;
    openWith(stream, countingBytes(64));
    std::array<uint8_t, 11> eleven{};
    EXPECT_EQ(stream.read(eleven.data(), 1, 11), 11);
    std::array<double, 3> three{};
    // Three elements of 8 bytes give 24, not 3, so callers must compare the result with size times
    // count.
    EXPECT_EQ(stream.read(three.data(), 8, 3), 24);
}

TEST_P(Stream, ShortReadsLeaveTheUnreadPartAndAreRemembered) {
    BinaryStream stream;
    openWith(stream, {1, 2, 3, 4, 5, 6});
    uint32_t first = 0;
    EXPECT_TRUE(stream.readValue(first));
    // The bytes 1, 2, 3, 4 are taken as little-endian, with the first byte lowest.
    EXPECT_EQ(first, 0x04030201u);
    EXPECT_FALSE(stream.shortRead());

    // Two bytes left: a 4-byte value is not half overwritten.
    uint32_t second = 0xAAAAAAAA;
    EXPECT_FALSE(stream.readValue(second));
    EXPECT_EQ(second, 0xAAAAAAAAu);
    EXPECT_TRUE(stream.shortRead());
    // The reason counts from the start of the data: 4 bytes read plus 4 wanted make 8, and only 6
    // exist.
    EXPECT_EQ(stream.failureReason(), "cut short: 6 of 8 bytes");

    uint32_t atEnd = 0xBBBBBBBB;
    // At the end of an open stream the answer is 0; the value -1 is kept for streams that cannot
    // be read.
    EXPECT_EQ(stream.read(&atEnd, 4, 1), 0);
    EXPECT_EQ(atEnd, 0xBBBBBBBBu);

    // Clearing the flag also empties the reason, while until then a short read stays remembered
    // across later calls.
    stream.clearShortRead();
    EXPECT_FALSE(stream.shortRead());
    EXPECT_EQ(stream.failureReason(), "");
}

TEST_P(Stream, PartialRawReadFillsOnlyWhatExists) {
    BinaryStream stream;
    openWith(stream, {9, 8, 7});
    // The two 0xEE bytes are markers: they lie past the three bytes that exist and must survive
    // the read.
    std::array<uint8_t, 5> buffer = {0, 0, 0, 0xEE, 0xEE};
    EXPECT_EQ(stream.read(buffer.data(), 1, 5), 3);
    EXPECT_EQ(buffer, (std::array<uint8_t, 5>{9, 8, 7, 0xEE, 0xEE}));
    EXPECT_TRUE(stream.shortRead());
}

TEST_P(Stream, SeekFromStartRewindsAndSkipMovesOn) {
    const auto source = countingBytes(100000);
    BinaryStream stream;
    openWith(stream, source);
    std::vector<uint8_t> got(5000);
    stream.read(got.data(), 1, got.size());
    stream.seek(0, BinaryStream::FromStart);
    uint8_t byte = 0;
    stream.read(&byte, 1, 1);
    EXPECT_EQ(byte, source[0]);
    // The one-byte read left the position at 1, so the skip leads to 70001.
    stream.skip(70000);
    stream.read(&byte, 1, 1);
    EXPECT_EQ(byte, source[70001]);
    // Reading byte 70001 moved the position to 70002, and three back from there is 69999. Gzip
    // data must allow this backward step too.
    stream.skip(-3);
    stream.read(&byte, 1, 1);
    EXPECT_EQ(byte, source[69999]);
    stream.seek(99999, BinaryStream::FromStart);
    stream.read(&byte, 1, 1);
    EXPECT_EQ(byte, source[99999]);
    EXPECT_FALSE(stream.shortRead());
}

// The size of gzip data is learnt when it is opened, so lists are bounded alike.
TEST_P(Stream, RemainingBytesKnownForPlainAndGzip) {
    BinaryStream stream;
    openWith(stream, countingBytes(1000));
    uint8_t byte = 0;
    stream.read(&byte, 1, 1);
    EXPECT_EQ(stream.dataSize(), 1000u);
    EXPECT_EQ(stream.remainingBytes(), 999u);
    // With 999 bytes left, at most 124 whole elements of 8 bytes fit (992 bytes). A corrupt count
    // is thus cut down before it can size a list, and a count that fits, such as 10, passes
    // unchanged.
    EXPECT_EQ(stream.boundedCount(0xFFFFFFFFu, 8), 124u);
    EXPECT_EQ(stream.boundedCount(10, 8), 10u);
    // A seek past the end must give 0 remaining, not an unsigned wrap-around of 1000 - 5000.
    stream.seek(5000, BinaryStream::FromStart);
    EXPECT_EQ(stream.remainingBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(PlainAndGzip, Stream,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             // GoogleTest needs unique names of letters and digits; these come out
                             // as plainFile, plainMemory, gzipFile and gzipMemory.
                             return std::string(std::get<0>(info.param) ? "gzip" : "plain") +
                                    (std::get<1>(info.param) ? "Memory" : "File");
                         });

class StreamLife : public rayfold::test::TempDirTest {};

TEST_F(StreamLife, WriteModeCreatesTheFileButNeverReads) {
    for (const bool compressed : {false, true}) {
        const std::string file = path(compressed ? "out.gz" : "out");
        BinaryStream stream;
        stream.open(file, BinaryStream::Write, compressed);
        ASSERT_TRUE(stream.isOpen());
        std::array<uint8_t, 4> buffer = {1, 2, 3, 4};
        // A stream open for writing answers a read with -1 and leaves the buffer as it was.
        EXPECT_EQ(stream.read(buffer.data(), 1, 4), -1);
        EXPECT_EQ(buffer, (std::array<uint8_t, 4>{1, 2, 3, 4}));
        stream.seek(10, BinaryStream::FromStart);
        stream.skip(10);
        stream.close();
        // Closing twice must be harmless.
        stream.close();
        EXPECT_TRUE(std::filesystem::exists(file));
    }
}

TEST_F(StreamLife, MissingFileDoesNotOpenAndReadsFail) {
    BinaryStream stream;
    stream.open(path("absent"), BinaryStream::Read, false);
    EXPECT_FALSE(stream.isOpen());
    uint32_t value = 5;
    EXPECT_EQ(stream.read(&value, 4, 1), -1);
    EXPECT_EQ(value, 5u);
    EXPECT_TRUE(stream.shortRead());
    EXPECT_EQ(stream.position(), -1);
}

// A FIFO would block the open for ever and a device never ends: neither opens.
TEST_F(StreamLife, FifoAndDeviceDoNotOpen) {
    const std::string fifo = path("fifo");
    // Nothing opens the FIFO for writing, so a blocking open would hang this test instead of
    // failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(name);
        BinaryStream stream;
        stream.open(name, BinaryStream::Read, false);
        EXPECT_FALSE(stream.isOpen());
        uint32_t value = 7;
        EXPECT_FALSE(stream.readValue(value));
        EXPECT_EQ(value, 7u);
    }
}

// The version is set by the caller and belongs to the stream object, not to the open file, so
// neither opening nor reopening resets it.
TEST_F(StreamLife, FormatVersionStartsAtZeroAndSurvivesOpening) {
    BinaryStream stream;
    EXPECT_EQ(stream.formatVersion(), 0);
    EXPECT_FALSE(stream.isOpen());
    stream.setFormatVersion(7);
    stream.open(save("a", {1, 2}), BinaryStream::Read, false);
    EXPECT_EQ(stream.formatVersion(), 7);
    stream.open(save("b", {3}), BinaryStream::Read, false);
    uint8_t byte = 0;
    stream.read(&byte, 1, 1);
    EXPECT_EQ(byte, 3);  // reopening releases the first file and reads the second
    EXPECT_EQ(stream.formatVersion(), 7);
}

TEST_F(StreamLife, EmptyFileOpensAndReadsNothing) {
    BinaryStream stream;
    stream.open(save("empty", {}), BinaryStream::Read, false);
    ASSERT_TRUE(stream.isOpen());
    uint16_t value = 0x1234;
    // An empty file is open and merely at its end, hence 0 where a missing file gives -1.
    EXPECT_EQ(stream.read(&value, 2, 1), 0);
    EXPECT_EQ(value, 0x1234);
}

}  // namespace
