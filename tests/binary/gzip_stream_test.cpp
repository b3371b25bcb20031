#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/TestFiles.h"
#include "writer/ByteWriter.h"
#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/GzipReader.h>
#include <rayfold/binary/RawBytes.h>

namespace {

using tarvix::binary::BinaryStream;
using tarvix::writer::ByteWriter;
using tarvix::writer::gzipBytes;

// CRC-32 (reflected, polynomial 0xEDB88320) bit by bit.
uint32_t crc32Of(const std::vector<uint8_t>& bytes) {
    // The register starts with all bits set and is inverted at the end; gzip's CRC needs both, and
    // leaving out either gives a different checksum.
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
            // polynomial is applied only when the bit shifted out was 1.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// One gzip member holding data in a single stored block: a 10-byte header, the block (flag
// byte, LEN, NLEN, data) and the trailer (CRC-32, length). So byte 15 + k is data byte k.
std::vector<uint8_t> storedMember(const std::vector<uint8_t>& data) {
    ByteWriter out;
    out.u8(0x1f).u8(0x8b).u8(8).u8(0).u32(0).u8(0).u8(255);
    // The first byte marks a final, stored block. LEN has 16 bits, so data must not exceed 65,535
    // bytes, and NLEN is its complement: 16 bytes give 0x0010 and 0xFFEF.
    out.u8(1).u16(static_cast<uint16_t>(data.size())).u16(static_cast<uint16_t>(~data.size()));
    out.append(data);
    // The trailer covers the uncompressed data, so changing a data byte without updating it leads
    // to a CRC mismatch.
    out.u32(crc32Of(data)).u32(static_cast<uint32_t>(data.size()));
    return out.bytes();
}

std::vector<uint8_t> joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    // The first argument is taken by value, so the caller's vector stays usable, as with member in
    // the tests that join it repeatedly.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Bytes that compress, but not to nothing, so that a few MiB make many deflate blocks.
std::vector<uint8_t> mixedBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    // The same seed gives the same bytes in each run, and different seeds keep the two large
    // members distinguishable.
    uint32_t state = seed;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        // The first term gives 0 to 22 and the second shifts the range by 0 to 6 from one
        // 4096-byte stretch to the next, so values stay within 0 to 28.
        bytes[i] = static_cast<uint8_t>((state >> 24) % 23 + (i / 4096) % 7);
    }
    return bytes;
}

std::vector<uint8_t> readAll(BinaryStream& stream) {
    std::vector<uint8_t> got(static_cast<size_t>(stream.dataSize()));
    // The explicit seek makes the result independent of earlier reads, so tests can call this
    // after jumping around in the data.
    stream.seek(0, BinaryStream::FromStart);
    EXPECT_EQ(stream.read(got.data(), 1, got.size()), static_cast<int32_t>(got.size()));
    return got;
}

const std::vector<uint8_t> kData = {'r', 'a', 'y', 's', ' ', 'a', 'n', 'd',
                                    ' ', 'p', 'a', 't', 'h', 's', '!', '\n'};

TEST(GzipStream, HandMadeMemberReadsBack) {
    const auto member = storedMember(kData);
    // Fixes the layout that the damage offsets rely on: data from byte 15, CRC from byte 31,
    // length from byte 35, 39 bytes in total.
    ASSERT_EQ(member.size(), 10u + 5u + 16u + 8u);
    BinaryStream stream;
    stream.openMemory(member);
    ASSERT_TRUE(stream.isOpen()) << stream.failureReason();
    EXPECT_EQ(stream.dataSize(), 16u);
    EXPECT_EQ(readAll(stream), kData);
}

// Every damaged form is refused before a single value is read, with the reason.
TEST(GzipStream, DamagedDataDoesNotOpen) {
    const auto member = storedMember(kData);
    const auto flipped = [&](std::vector<uint8_t> bytes, size_t at, uint8_t mask = 0x01) {
        // The vector is a by-value copy, so the intact member can be reused for the next case.
        bytes[at] ^= mask;
        return bytes;
    };
    const auto cut = [](const std::vector<uint8_t>& bytes, size_t length) {
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length));
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    // The reason depends on what fails first. A changed length byte leaves the CRC valid, so the
    // length is reported; mask 0x06 turns block byte 1 into 7, which keeps the final bit and
    // selects type 3. Byte counts run over the whole input: the second member cut after 12 bytes
    // ends at 39 + 12 = 51.
    const std::vector<Case> cases = {
        {"data byte", flipped(member, 15 + 3), "CRC mismatch in member 1"},
        {"CRC byte", flipped(member, 31), "CRC mismatch in member 1"},
        {"length byte", flipped(member, 35), "length mismatch in member 1"},
        {"method byte", flipped(member, 2),
         "damaged gzip data in member 1: unknown compression method"},
        {"block type 3", flipped(member, 10, 0x06),
         "damaged gzip data in member 1: invalid block type"},
        {"cut in header", cut(member, 6),
         "cut short: gzip data ends inside member 1, after 6 bytes"},
        {"cut in data", cut(member, 20),
         "cut short: gzip data ends inside member 1, after 20 bytes"},
        {"cut in trailer", cut(member, 38),
         "cut short: gzip data ends inside member 1, after 38 bytes"},
        {"second member damaged", joined(member, flipped(member, 15)), "CRC mismatch in member 2"},
        {"second member cut", joined(member, cut(member, 12)),
         "cut short: gzip data ends inside member 2, after 51 bytes"},
        {"garbage after a member", joined(member, {0, 0, 'x'}), "not a gzip stream after member 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BinaryStream stream;
        stream.openMemory(c.bytes, "x.p2s");
        EXPECT_FALSE(stream.isOpen());
        EXPECT_EQ(stream.failureReason(), c.reason);
        uint8_t byte = 0x55;
        // A read on a stream that did not open returns -1, not 0, and must leave the destination
        // byte untouched.
        EXPECT_EQ(stream.read(&byte, 1, 1), -1);
        EXPECT_EQ(byte, 0x55);
        EXPECT_TRUE(stream.shortRead());
    }
}

TEST(GzipStream, MembersFollowEachOtherAndZeroPaddingEndsTheData) {
    const std::vector<uint8_t> second = {'m', 'o', 'r', 'e'};
    const std::vector<uint8_t> both = joined(kData, second);
    // The 100 zero bytes in the last file count neither as a member nor as data, so all three
    // files give 16 + 4 = 20 bytes. Zeros followed by something else are refused in the test
    // above.
    const std::vector<std::vector<uint8_t>> files = {
        joined(storedMember(kData), storedMember(second)),
        joined(gzipBytes(kData), gzipBytes(second)),
        joined(storedMember(kData), joined(gzipBytes(second), std::vector<uint8_t>(100, 0))),
    };
    for (const auto& file : files) {
        BinaryStream stream;
        stream.openMemory(file);
        ASSERT_TRUE(stream.isOpen()) << stream.failureReason();
        EXPECT_EQ(stream.dataSize(), 20u);
        EXPECT_EQ(readAll(stream), both);
        // Back into the first member after reading the second.
        stream.seek(14, BinaryStream::FromStart);
        char pair[2] = {};
        EXPECT_EQ(stream.read(pair, 1, 2), 2);
        EXPECT_EQ(std::string(pair, 2), "!\n");
    }
}

// The check's output grows in steps up to a 32 KiB window and keeps data that fits for the
// reads: sizes on each side of the steps, in one member and split in two, read back whole and
// byte by byte from the middle on.
TEST(GzipStream, DataAroundTheWindowSizesReadsBack) {
    for (const size_t size : {1u, 4095u, 4096u, 4097u, 8193u, 32767u, 32768u, 32769u, 70000u}) {
        const std::vector<uint8_t> data = mixedBytes(size, static_cast<uint32_t>(size));
        const std::vector<uint8_t> head(data.begin(), data.begin() + size / 3);
        const std::vector<uint8_t> tail(data.begin() + size / 3, data.end());
        for (const auto& file : {gzipBytes(data), joined(gzipBytes(head), gzipBytes(tail))}) {
            BinaryStream stream;
            stream.openMemory(file);
            ASSERT_TRUE(stream.isOpen()) << stream.failureReason();
            EXPECT_EQ(readAll(stream), data) << size;
            stream.seek(static_cast<int64_t>(size / 2), BinaryStream::FromStart);
            std::vector<uint8_t> rest(size - size / 2);
            for (uint8_t& byte : rest) {
                ASSERT_EQ(stream.read(&byte, 1, 1), 1) << size;
            }
            EXPECT_TRUE(std::equal(rest.begin(), rest.end(), data.begin() + size / 2)) << size;
        }
    }
}

// A byte 0x1f alone is no gzip magic; such a file reads as it is stored.
TEST(GzipStream, OneMagicByteIsPlainData) {
    const std::vector<uint8_t> bytes = {0x1f};
    BinaryStream stream;
    stream.openMemory(bytes);
    ASSERT_TRUE(stream.isOpen());
    EXPECT_EQ(readAll(stream), bytes);
}

// A large file keeps a bounded number of windows (their spacing grows), or none when it is read
// front to back, and a seek anywhere still reads the source's bytes.
TEST(GzipStream, LargeDataKeepsFewWindowsAndReadsAnywhere) {
    const auto source = mixedBytes(24u << 20, 3);
    const auto compressed = gzipBytes(source);
    tarvix::binary::RawBytes raw;
    raw.useBuffer(compressed);
    tarvix::binary::GzipReader reader;
    std::string reason;
    ASSERT_TRUE(reader.check(raw, reason)) << reason;
    // At most 8 windows and the member's start; data read front to back keeps only the start.
    EXPECT_LE(reader.accessPointCount(), 9u);
    EXPECT_GE(reader.accessPointCount(), 5u);
    tarvix::binary::GzipReader forward;
    ASSERT_TRUE(forward.check(raw, reason, false)) << reason;
    EXPECT_EQ(forward.accessPointCount(), 1u);
    for (const auto pattern :
         {tarvix::binary::ReadPattern::Anywhere, tarvix::binary::ReadPattern::Forward}) {
        BinaryStream stream;
        stream.setReadPattern(pattern);
        stream.openMemory(compressed);
        ASSERT_TRUE(stream.isOpen()) << stream.failureReason();
        for (const uint64_t offset :
             {20'000'000ull, 10ull, 25'165'000ull, 6'291'457ull, 12'582'911ull}) {
            SCOPED_TRACE(offset);
            std::vector<uint8_t> got(100);
            stream.seek(static_cast<int64_t>(offset), BinaryStream::FromStart);
            const auto length = std::min<uint64_t>(got.size(), source.size() - offset);
            ASSERT_EQ(stream.read(got.data(), 1, length), static_cast<int32_t>(length));
            EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(length),
                                   source.begin() + static_cast<std::ptrdiff_t>(offset)));
        }
    }
}

// Megabytes in two members, read in an order that jumps back and forth across access points and
// across the members' boundary: every piece equals the source.
class GzipSeeks : public rayfold::test::TempDirTest {};

TEST_F(GzipSeeks, ReadsAnywhereInLargeMultiMemberData) {
    // The members take 5,242,880 and 3,145,728 bytes, so the joined data ends at offset 8,388,608.
    const auto first = mixedBytes(5u << 20, 1);
    const auto second = mixedBytes(3u << 20, 2);
    const auto source = joined(first, second);
    const auto compressed = joined(gzipBytes(first), gzipBytes(second));
    const std::string file = save("large.gz", compressed);
    {
        // About one access point per MiB of output, so a seek inflates at most that much.
        tarvix::binary::RawBytes raw;
        raw.useBuffer(compressed);
        tarvix::binary::GzipReader reader;
        std::string reason;
        ASSERT_TRUE(reader.check(raw, reason)) << reason;
        // Eight MiB should give about eight access points; the range leaves room for where block
        // boundaries fall.
        EXPECT_GE(reader.accessPointCount(), 6u);
        EXPECT_LE(reader.accessPointCount(), 9u);
    }
    // A read of 64 bytes at 5,242,870 takes 10 bytes from the first member and 54 from the second;
    // 5,242,880 starts exactly at the second, and 8,388,607 is the last byte of all.
    const uint64_t offsets[] = {7'000'000, 100,       5'242'870, 3'500'001, 8'388'000,
                                1'048'577, 5'242'880, 2'000'000, 8'388'607};
    // A suspended file keeps its position and reads on from its members' starts.
    enum Source { File, Memory, FileSuspendedBeforeEachRead };
    for (const Source from : {File, Memory, FileSuspendedBeforeEachRead}) {
        SCOPED_TRACE(from);
        const bool memory = from == Memory;
        BinaryStream stream;
        if (memory) {
            stream.openMemory(compressed);
        } else {
            stream.open(file, BinaryStream::Read, false);
        }
        ASSERT_TRUE(stream.isOpen()) << stream.failureReason();
        ASSERT_EQ(stream.dataSize(), source.size());
        for (const uint64_t offset : offsets) {
            SCOPED_TRACE(offset);
            std::vector<uint8_t> got(64);
            stream.seek(static_cast<int64_t>(offset), BinaryStream::FromStart);
            if (from == FileSuspendedBeforeEachRead) {
                // Suspending between the seek and the read checks that the pending position
                // survives; the stream counts as closed until resume succeeds.
                stream.suspend();
                ASSERT_FALSE(stream.isOpen());
                ASSERT_TRUE(stream.resume()) << stream.failureReason();
            }
            // Near the end fewer than 64 bytes remain: at offset 8,388,607 the read must return 1,
            // not fail.
            const size_t expected = std::min<size_t>(got.size(), source.size() - offset);
            ASSERT_EQ(stream.read(got.data(), 1, got.size()), static_cast<int32_t>(expected));
            got.resize(expected);
            EXPECT_EQ(got,
                      std::vector<uint8_t>(source.begin() + static_cast<long>(offset),
                                           source.begin() + static_cast<long>(offset + expected)));
        }
        // A full read after the jumps shows that they left no state behind that spoils sequential
        // reading.
        EXPECT_EQ(readAll(stream), source);
    }
}

class StreamReasons : public rayfold::test::TempDirTest {};

TEST_F(StreamReasons, FilesThatCannotBeReadSayWhy) {
    const std::string fifo = path("fifo");
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test;
    // the stream must refuse it without waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string damaged = save("damaged.gz", joined(storedMember(kData), {'x', 'y', 'z'}));
    struct Case {
        std::string path;
        bool opens;
        std::string reason;
    };
    // Opening and readability are separate: a directory opens but already has its reason, and an
    // empty file opens without one. The device would supply zeros without end, so it has to be
    // refused by its type.
    const Case cases[] = {
        {path("absent"), false, "No such file or directory"},
        {fifo, false, "not a regular file"},
        {"/dev/zero", false, "not a regular file"},
        {damaged, false, "not a gzip stream after member 1"},
        {makeDir("folder"), true, "Is a directory"},
        {save("empty", {}), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        BinaryStream stream;
        stream.open(c.path, BinaryStream::Read, false);
        EXPECT_EQ(stream.isOpen(), c.opens);
        EXPECT_EQ(stream.failureReason(), c.reason);
        uint32_t value = 7;
        EXPECT_FALSE(stream.readValue(value));
        // A failed readValue leaves the variable at its old value, so callers can preset a
        // default.
        EXPECT_EQ(value, 7u);
        // The first reason stays; an empty file is simply cut short.
        EXPECT_EQ(stream.failureReason(), c.reason.empty() ? "empty file" : c.reason);
    }
}

TEST_F(StreamReasons, CutShortCountsBytesWithSeparators) {
    const std::vector<uint8_t> bytes(4000, 7);
    BinaryStream stream;
    stream.openMemory(bytes);
    // From offset 3,988 a request for 1,248 bytes would end at 5,236, which is the second number
    // in the message.
    stream.seek(4000 - 12, BinaryStream::FromStart);
    std::vector<uint8_t> record(1248);
    EXPECT_EQ(stream.read(record.data(), 1, record.size()), 12);
    EXPECT_EQ(stream.failureReason(), "cut short: 4,000 of 5,236 bytes");
    EXPECT_EQ(stream.read(record.data(), 1, 1), 0);
    // A later failed read must not replace the reason; otherwise the message would name the end of
    // the one-byte request instead.
    EXPECT_EQ(stream.failureReason(), "cut short: 4,000 of 5,236 bytes");
}

}  // namespace
