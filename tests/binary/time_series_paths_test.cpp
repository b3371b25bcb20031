/*
 * Checks the reader of the time series paths header against bytes laid out by hand, in the current
 * and the legacy form. The test writer is first compared with the hand-built bytes, and only then
 * is its output used to test the reader. The remaining cases leave out the offsets, cut the data
 * at every length or claim far too many offsets, to show that the reader stops at the end of the
 * data and reports it through the truncated flag.
 */
#include <gtest/gtest.h>

#include "support/MemoryStream.h"
#include "writer/PathResultsWriter.h"
#include <rayfold/binary/TimeSeriesPathsHeader.h>

using namespace tarvix;
using rayfold::test::openBytes;
using rayfold::test::prefix;
using writer::TimeSeriesPathsDescription;

namespace {

// Nearly every byte differs from its neighbours, so a swapped field or a wrong byte order shows up
// in the comparison. The third offset needs 40 bits and would be damaged by a 32-bit read.
TimeSeriesPathsDescription sampleHeader(writer::PreambleForm form) {
    TimeSeriesPathsDescription file;
    file.form = form;
    file.version = 4;
    file.leadingWords = {0x0102, 0x0304};
    file.firstLong = 0x05060708;
    file.secondLong = 0x090A0B0C;
    file.countWords = {0x0D0E, 0x0F10, 0x1112};
    file.reservedByte = 0xAB;
    file.pointOffsets = {1000, 2000, 0xFFFFFFFFFFull};
    file.trailer = 0x7766554433221100ull;
    return file;
}

// Built by hand from the layout, after the preamble.
void writeHandBuiltFields(writer::ByteWriter& out, size_t reservedBytes,
                          const std::vector<uint64_t>& offsets) {
    out.u16(0x0102).u16(0x0304).u32(0x05060708).u32(0x090A0B0C);
    // The number of offsets stands before the three count words, while the offsets themselves
    // follow only after the reserved bytes.
    out.u32(static_cast<uint32_t>(offsets.size()));
    out.u16(0x0D0E).u16(0x0F10).u16(0x1112);
    out.fill(reservedBytes, 0xAB);
    for (uint64_t offset : offsets) {
        out.u64(offset);
    }
    out.u64(0x7766554433221100ull);
}

}  // namespace

TEST(TimeSeriesPaths, CurrentAndLegacyLayouts) {
    struct Case {
        writer::PreambleForm form;
        size_t reservedBytes;
        std::string kindName;
        std::string printed;
    };
    // The forms differ in the reserved bytes, 7 against 6, so taking one for the other would shift
    // every offset by a byte. Only the legacy form prints a line.
    const Case cases[] = {
        {writer::PreambleForm::Current, 7, "TimeSeriesPathResults", ""},
        {writer::PreambleForm::Legacy, 6, "TimeSeriesPathResults",
         "Legacy time series paths file...\n"},
    };
    for (const Case& c : cases) {
        const auto file = sampleHeader(c.form);
        writer::ByteWriter expected;
        writer::writePreamble(expected, c.form, "TimeSeriesPathResults", 3, 4);
        writeHandBuiltFields(expected, c.reservedBytes, file.pointOffsets);
        const auto bytes = writer::timeSeriesPathsBytes(file);
        // Stops here on a mismatch, because reading bytes with a wrong layout would prove nothing
        // about the reader.
        ASSERT_EQ(bytes, expected.bytes());

        auto stream = openBytes(bytes, "time_series");
        // Read twice: the legacy line comes once per read.
        for (int pass = 0; pass < 2; ++pass) {
            ::testing::internal::CaptureStdout();
            // Nothing in the loop rewinds the stream, so the reader itself has to start from the
            // beginning for the second pass to succeed.
            const auto header = binary::readTimeSeriesPathsHeader(*stream);
            EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
            EXPECT_EQ(header.kindName, c.kindName);
            EXPECT_EQ(header.version, 4);
            EXPECT_EQ(header.leadingWords, (std::array<uint16_t, 2>{0x0102, 0x0304}));
            EXPECT_EQ(header.firstLong, 0x05060708u);
            EXPECT_EQ(header.secondLong, 0x090A0B0Cu);
            EXPECT_EQ(header.offsetCount, 3u);
            EXPECT_EQ(header.countWords, (std::array<uint16_t, 3>{0x0D0E, 0x0F10, 0x1112}));
            EXPECT_EQ(header.pointOffsets, file.pointOffsets);
            EXPECT_EQ(header.trailer, 0x7766554433221100ull);
            EXPECT_FALSE(header.truncated);
        }
    }
}

TEST(TimeSeriesPaths, NoOffsetsPutsTheTrailerAfterTheReservedBytes) {
    auto file = sampleHeader(writer::PreambleForm::Current);
    file.pointOffsets.clear();
    const auto bytes = writer::timeSeriesPathsBytes(file);
    // Preamble 9 + 1 + 2 + 21 + 2, fields 22, reserved 7, trailer 8.
    ASSERT_EQ(bytes.size(), 35u + 22 + 7 + 8);
    auto stream = openBytes(bytes, "time_series_empty");
    const auto header = binary::readTimeSeriesPathsHeader(*stream);
    EXPECT_TRUE(header.pointOffsets.empty());
    EXPECT_EQ(header.trailer, 0x7766554433221100ull);
    EXPECT_FALSE(header.truncated);
}

TEST(TimeSeriesPaths, CutOrOvercountedFilesReadOnlyAsFarAsTheData) {
    for (const auto form : {writer::PreambleForm::Current, writer::PreambleForm::Legacy}) {
        const auto bytes = writer::timeSeriesPathsBytes(sampleHeader(form));
        // Covers every cut from an empty file to one that lacks just the last byte of the trailer;
        // each must be marked truncated.
        for (size_t length = 0; length < bytes.size(); ++length) {
            for (const bool gzip : {false, true}) {
                // The header bytes are cut before any compression, so the gzip data is complete in
                // itself and only its content ends early.
                auto stream = openBytes(prefix(bytes, length), "time_series_cut", gzip);
                ::testing::internal::CaptureStdout();
                const auto header = binary::readTimeSeriesPathsHeader(*stream);
                ::testing::internal::GetCapturedStdout();
                EXPECT_TRUE(header.truncated) << length;
                EXPECT_LE(header.pointOffsets.size(), 3u);
            }
        }
        // A count of about 4 billion over three offsets and the trailer.
        auto overcounted = sampleHeader(form);
        // Makes the stored count differ from the three offsets that are really written.
        overcounted.offsetCount = 0xFFFFFFFFu;
        for (const bool gzip : {false, true}) {
            auto stream =
                openBytes(writer::timeSeriesPathsBytes(overcounted), "time_series_overcount", gzip);
            ::testing::internal::CaptureStdout();
            const auto header = binary::readTimeSeriesPathsHeader(*stream);
            ::testing::internal::GetCapturedStdout();
            EXPECT_TRUE(header.truncated);
            // The count is reported as the file states it; only the list is limited, so the two
            // must not be assumed equal.
            EXPECT_EQ(header.offsetCount, 0xFFFFFFFFu);
            // After the reserved bytes 32 bytes are left, which bounds the list to four entries of
            // 8 bytes. The trailer is therefore taken as the fourth offset, and nothing remains
            // for the trailer itself, hence the truncated flag.
            EXPECT_EQ(header.pointOffsets,
                      (std::vector<uint64_t>{1000, 2000, 0xFFFFFFFFFFull, 0x7766554433221100ull}));
        }
    }
}
