/*
 * Checks the index format from both sides: indexBytes against layouts written by hand, and
 * readBinaryIndex against indexes that were written, cut short or given absurd counts. The Index
 * fixture saves bytes to a temporary file, reads them and keeps the stream and the reader's
 * result, so a test can inspect the lists together with position, version and failure reason. An
 * index consists of a preamble, an origin and four counted lists in fixed order: locations, paths,
 * instances, antennas. Damage in one list therefore also affects those after it.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestFiles.h"
#include "writer/ByteWriter.h"
#include "writer/IndexWriter.h"
#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/BinaryStream.h>

namespace {

using namespace tarvix::binary;
using tarvix::writer::ByteWriter;
using tarvix::writer::indexBytes;
using tarvix::writer::PreambleForm;

// An index with every list filled, every field set to something distinct.
BinaryIndex fullIndex(int32_t version) {
    BinaryIndex index;
    index.header.version = version;
    // The reserved word and both fillers get values unlike the defaults, so a field that the
    // reader skips does not pass as read.
    index.reserved = 0xBEEF;
    index.filler.fill('f');
    index.legacyFiller.fill('g');
    index.origin.latitude = 40.25;
    index.origin.longitude = -105.5;
    index.origin.height = 1600.0;
    index.locationFiles.push_back({"tx.loc", 1, 2, 1, -7, 8, 0.5, -2.5, 's'});
    // Empty names, negative ids, 70000 (too large for 16 bits) and 1e300 check that widths and
    // signs survive the round trip.
    index.locationFiles.push_back({"rx.tloc", 1, 2, 2, 0, 0, 0.0, 1e300, 't'});
    index.pathFiles.push_back({"a.p2s", 1, 2, 0, 3, 4, 1, 's'});
    index.pathFiles.push_back({"", -1, 70000, 123456, 0, 0, 9, 'm'});
    index.instanceFiles = {"one.inst", "", "three.inst"};
    // Version 1 stores only a file name per antenna, so the extra name and word must stay empty
    // there or the comparison after reading would fail.
    index.antennaFiles.push_back(
        {"ant.bin", version >= 2 ? "aux name" : "", version >= 2 ? 0xDEADBEEFu : 0u});
    index.antennaFiles.push_back({"second.bin", "", 0});
    return index;
}

// Compares what both preamble forms carry. The two fillers are left out because each form stores
// only one of them; the round-trip test checks them itself.
void expectSameIndex(const BinaryIndex& a, const BinaryIndex& b) {
    EXPECT_EQ(a.header.kindName, b.header.kindName);
    EXPECT_EQ(a.header.version, b.header.version);
    EXPECT_EQ(a.reserved, b.reserved);
    EXPECT_TRUE(a.origin.isEqual(b.origin));
    // Sizes are asserted before the loop indexes both lists. A failed assertion leaves only this
    // function, and the calling test goes on.
    ASSERT_EQ(a.locationFiles.size(), b.locationFiles.size());
    for (size_t i = 0; i < a.locationFiles.size(); ++i) {
        const auto& x = a.locationFiles[i];
        const auto& y = b.locationFiles[i];
        EXPECT_EQ(x.fileName, y.fileName);
        EXPECT_EQ(x.typeChar, y.typeChar);
        EXPECT_EQ(x.txSetId, y.txSetId);
        EXPECT_EQ(x.rxSetId, y.rxSetId);
        EXPECT_EQ(x.locationSetId, y.locationSetId);
        EXPECT_EQ(x.auxInt1, y.auxInt1);
        EXPECT_EQ(x.auxInt2, y.auxInt2);
        EXPECT_EQ(x.auxReal1, y.auxReal1);
        EXPECT_EQ(x.auxReal2, y.auxReal2);
    }
    ASSERT_EQ(a.pathFiles.size(), b.pathFiles.size());
    for (size_t i = 0; i < a.pathFiles.size(); ++i) {
        const auto& x = a.pathFiles[i];
        const auto& y = b.pathFiles[i];
        EXPECT_EQ(x.fileName, y.fileName);
        EXPECT_EQ(x.txSetId, y.txSetId);
        EXPECT_EQ(x.rxSetId, y.rxSetId);
        EXPECT_EQ(x.singlePointIndex, y.singlePointIndex);
        EXPECT_EQ(x.auxInt1, y.auxInt1);
        EXPECT_EQ(x.auxInt2, y.auxInt2);
        EXPECT_EQ(x.kind, y.kind);
        EXPECT_EQ(x.typeChar, y.typeChar);
    }
    EXPECT_EQ(a.instanceFiles, b.instanceFiles);
    ASSERT_EQ(a.antennaFiles.size(), b.antennaFiles.size());
    for (size_t i = 0; i < a.antennaFiles.size(); ++i) {
        EXPECT_EQ(a.antennaFiles[i].fileName, b.antennaFiles[i].fileName);
        EXPECT_EQ(a.antennaFiles[i].auxName, b.antennaFiles[i].auxName);
        EXPECT_EQ(a.antennaFiles[i].auxWord, b.antennaFiles[i].auxWord);
    }
}

class Index : public rayfold::test::TempDirTest {
  protected:
    // Reads bytes stored plain or gzip-compressed; the stream is left open for inspection.
    BinaryIndex read(const std::vector<uint8_t>& bytes, bool gzip = false) {
        // Each call replaces the stream and overwrites the same file, so the stream and result
        // describe the latest read only.
        stream_ = std::make_unique<BinaryStream>();
        stream_->open(save("x.bin.idx", bytes, gzip), BinaryStream::Read, false);
        // An ASSERT cannot be used here because it returns without a value, and this method
        // returns an index.
        EXPECT_TRUE(stream_->isOpen());
        BinaryIndex index;
        whole_ = readBinaryIndex(*stream_, index);
        return index;
    }
    std::unique_ptr<BinaryStream> stream_;
    // Result of the latest readBinaryIndex call: true when the index was read completely.
    bool whole_ = false;
};

TEST(IndexLayout, EmptyIndexIsTheseSeventyTwoBytes) {
    ByteWriter expected;
    // The magic, name length, name and version take 10 + 2 + 5 + 2 = 19 bytes. With the reserved
    // word, filler and origin the lists begin at offset 56, which later tests use directly.
    expected.raw("!tarvixioL").u16(5).raw("Index").u16(2);  // 19
    expected.u16(0).raw("xxxxxxxxxxx");                     // 32
    expected.fill(24, 0);                                   // origin
    expected.fill(16, 0);                                   // four zero counts
    ASSERT_EQ(expected.size(), 72u);
    EXPECT_EQ(indexBytes(BinaryIndex{}, PreambleForm::Current), expected.bytes());
}

TEST(IndexLayout, EntryLayoutsByHand) {
    // Entries are added in a different order from that in the file, so the expected bytes show
    // that the writer fixes the list order.
    BinaryIndex index;
    index.pathFiles.push_back({"a.p2s", 1, 2, 0, 0, 0, 1, 's'});
    index.locationFiles.push_back({"l", 3, 4, 5, 6, 7, 0.0, 0.0, 't'});
    index.antennaFiles.push_back({"ant.bin", "", 42});
    const auto bytes = indexBytes(index, PreambleForm::Current);

    ByteWriter lists;
    // The type character follows the name directly in a location entry but closes a path entry. An
    // antenna entry stores both name lengths before either name.
    lists.u32(1).u32(1).raw("l").raw("t").i32(3).i32(4).i32(5).i32(6).i32(7).f64(0).f64(0);
    lists.u32(1).u32(5).raw("a.p2s").i32(1).i32(2).i32(0).i32(0).i32(0).i32(1).raw("s");
    lists.u32(0);
    lists.u32(1).u32(7).u32(0).raw("ant.bin").u32(42);
    ASSERT_EQ(bytes.size(), 56 + lists.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 56, bytes.end()), lists.bytes());
    // Location entry 4 + 1 + 1 + 20 + 16 = 42 bytes; path entry 4 + 5 + 24 + 1 = 34.
    EXPECT_EQ(bytes[56 + 4 + 42 + 4 + 33], 's');
}

TEST_F(Index, EmptyIndexReadsToTheInitialState) {
    for (const bool gzip : {false, true}) {
        const BinaryIndex index = read(indexBytes(BinaryIndex{}, PreambleForm::Current), gzip);
        expectSameIndex(index, BinaryIndex{});
        EXPECT_FALSE(stream_->shortRead());
        // The position counts decompressed bytes, so it is 72 for the gzip file as well.
        EXPECT_EQ(stream_->position(), 72);
        EXPECT_EQ(stream_->formatVersion(), 2);
    }
}

TEST_F(Index, CurrentAndLegacyPlainAndGzipReadAlike) {
    // Version 3 is read with the same fields as version 2; only version 1 differs, in its antenna
    // entries.
    for (const int32_t version : {1, 2, 3}) {
        const BinaryIndex written = fullIndex(version);
        for (const auto form : {PreambleForm::Current, PreambleForm::Legacy}) {
            const auto bytes = indexBytes(written, form);
            for (const bool gzip : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << "version " << version << " legacy "
                             << (form == PreambleForm::Legacy) << " gzip " << gzip);
                const BinaryIndex index = read(bytes, gzip);
                expectSameIndex(index, written);
                EXPECT_TRUE(whole_);
                EXPECT_EQ(stream_->formatVersion(), version);
                // Ending exactly at the last byte shows that no field was skipped or read with the
                // wrong width, even where the values happen to match.
                EXPECT_EQ(stream_->position(), static_cast<int64_t>(bytes.size()));
                EXPECT_FALSE(stream_->shortRead());
                if (form == PreambleForm::Current) {
                    // The filler that the chosen form does not store must keep its default, which
                    // shows that the reader took the right branch.
                    EXPECT_EQ(index.filler, written.filler);
                    EXPECT_EQ(index.legacyFiller, BinaryIndex{}.legacyFiller);
                } else {
                    EXPECT_EQ(index.legacyFiller, written.legacyFiller);
                    EXPECT_EQ(index.filler, BinaryIndex{}.filler);
                }
            }
        }
    }
}

TEST_F(Index, LegacyVersionOneByHand) {
    ByteWriter bytes;
    // Three words and 26 filler bytes make 32 bytes. This form stores no name, yet the header must
    // still report the kind as Index.
    bytes.u16(5).u16(1).u16(0).fill(26, 'x');
    bytes.f64(10.0).f64(20.0).f64(30.0);  // origin at offset 32
    bytes.u32(0).u32(0).u32(0);
    // Each antenna here is just a length and a name. Reading a second length, as version 2 does,
    // would take the characters of the name for a number.
    bytes.u32(2).u32(3).raw("a.b").u32(0);  // single names in version 1
    const BinaryIndex index = read(bytes.bytes());
    EXPECT_EQ(index.header.kindName, "Index");
    EXPECT_EQ(index.header.version, 1);
    EXPECT_EQ(index.origin.latitude, 10.0);
    EXPECT_EQ(index.origin.longitude, 20.0);
    EXPECT_EQ(index.origin.height, 30.0);
    ASSERT_EQ(index.antennaFiles.size(), 2u);
    EXPECT_EQ(index.antennaFiles[0].fileName, "a.b");
    EXPECT_EQ(index.antennaFiles[1].fileName, "");
    EXPECT_EQ(index.antennaFiles[0].auxWord, 0u);
    EXPECT_EQ(stream_->formatVersion(), 1);
    EXPECT_FALSE(stream_->shortRead());
}

TEST_F(Index, StoredNulEndsTheName) {
    BinaryIndex written;
    // The explicit lengths are needed because a string built from the bare literal would stop at
    // its first NUL and the test would store nothing behind it.
    written.instanceFiles = {std::string("abc\0efg", 7), std::string("\0x", 2)};
    written.antennaFiles.push_back({std::string("ant\0.bin", 8), std::string("q\0r", 3), 5});
    written.pathFiles.push_back({std::string("p2s\0zz", 6), 1, 1, 0, 0, 0, 1, 's'});
    const BinaryIndex index = read(indexBytes(written, PreambleForm::Current));
    // All 7 bytes of the first name are stored but only the 3 before the NUL are kept; a NUL in
    // first place gives an empty name, which still counts as an entry.
    EXPECT_EQ(index.instanceFiles, (std::vector<std::string>{"abc", ""}));
    ASSERT_EQ(index.antennaFiles.size(), 1u);
    EXPECT_EQ(index.antennaFiles[0].fileName, "ant");
    EXPECT_EQ(index.antennaFiles[0].auxName, "q");
    EXPECT_EQ(index.antennaFiles[0].auxWord, 5u);
    ASSERT_EQ(index.pathFiles.size(), 1u);
    EXPECT_EQ(index.pathFiles[0].fileName, "p2s");
    EXPECT_EQ(index.pathFiles[0].kind, 1);  // reading went on after the full stored length
}

// Cut at every length, the lists hold exactly the entries that fit whole, in order.
TEST_F(Index, TruncatedAnywhereKeepsOnlyWholeEntries) {
    const BinaryIndex written = fullIndex(2);
    const auto bytes = indexBytes(written, PreambleForm::Current);
    for (size_t length = 0; length < bytes.size(); ++length) {
        for (const bool gzip : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "length " << length << " gzip " << gzip);
            const BinaryIndex index =
                read(std::vector<uint8_t>(bytes.begin(), bytes.begin() + length), gzip);
            EXPECT_LE(index.locationFiles.size(), written.locationFiles.size());
            EXPECT_LE(index.pathFiles.size(), written.pathFiles.size());
            EXPECT_LE(index.instanceFiles.size(), written.instanceFiles.size());
            // Strictly fewer, because the last antenna entry ends the file and every cut takes at
            // least one byte from it.
            EXPECT_LT(index.antennaFiles.size(), written.antennaFiles.size());
            for (size_t i = 0; i < index.pathFiles.size(); ++i) {
                EXPECT_EQ(index.pathFiles[i].fileName, written.pathFiles[i].fileName);
                EXPECT_EQ(index.pathFiles[i].kind, written.pathFiles[i].kind);
            }
            for (size_t i = 0; i < index.instanceFiles.size(); ++i) {
                EXPECT_EQ(index.instanceFiles[i], written.instanceFiles[i]);
            }
            // Whatever the cut, the index is not whole, and the reason counts the bytes.
            EXPECT_FALSE(whole_);
            EXPECT_TRUE(stream_->shortRead());
            const std::string prefix =
                length == 0 ? "empty file" : "cut short: " + std::to_string(length) + " of ";
            EXPECT_EQ(stream_->failureReason().rfind(prefix, 0), 0u) << stream_->failureReason();
        }
    }
}

// Counts and lengths of 0xFFFFFFFF in a small file: nothing is invented and nothing large is
// reserved.
TEST_F(Index, HostileCountsAllocateOnlyWhatTheDataHolds) {
    const auto empty = indexBytes(BinaryIndex{}, PreambleForm::Current);
    for (size_t list = 0; list < 4; ++list) {
        for (const bool gzip : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "list " << list << " gzip " << gzip);
            auto bytes = empty;
            ByteWriter patch;
            patch.bytes() = bytes;
            // The four counts lie at offsets 56, 60, 64 and 68. Apart from the instance list, too
            // few bytes follow the changed count for even one entry: after the location count 12
            // remain, while an entry with an empty name needs 41.
            patch.patch<uint32_t>(56 + 4 * list, 0xFFFFFFFFu);
            const BinaryIndex index = read(patch.bytes(), gzip);
            EXPECT_TRUE(index.locationFiles.empty());
            EXPECT_TRUE(index.pathFiles.empty());
            // The four bytes of the antenna count are a whole empty instance name.
            EXPECT_EQ(index.instanceFiles.size(), list == 2 ? 1u : 0u);
            EXPECT_TRUE(index.antennaFiles.empty());
            const size_t reserved = index.locationFiles.capacity() + index.pathFiles.capacity() +
                                    index.instanceFiles.capacity() + index.antennaFiles.capacity();
            // The bound covers all four lists together, so reserving storage from the claimed
            // count in any of them would fail here.
            EXPECT_LE(reserved, 4096u);
            EXPECT_TRUE(stream_->shortRead());
        }
    }

    // One real instance entry whose name claims 4 GB.
    ByteWriter lengthy;
    lengthy.bytes() = empty;
    // Keeps the 56 bytes before the lists and the zero counts for locations and paths, so what
    // follows is read as the instance list.
    lengthy.bytes().resize(56 + 8);
    lengthy.u32(1).u32(0xFFFFFFFFu).raw("tail").u32(0);
    const BinaryIndex index = read(lengthy.bytes());
    // The name cannot be completed, so no shortened entry is kept, and the bytes behind it are not
    // taken for an antenna list.
    EXPECT_TRUE(index.instanceFiles.empty());
    EXPECT_TRUE(index.antennaFiles.empty());
}

TEST_F(Index, LongListsFromGzipGrowPastTheInitialReserve) {
    BinaryIndex written;
    // Ten thousand entries are more than the 4,096 that the capacity checks allow up front, so a
    // correct list must grow while reading, without losing or reordering entries.
    for (int i = 0; i < 10000; ++i) {
        written.instanceFiles.push_back("inst" + std::to_string(i));
    }
    const BinaryIndex index = read(indexBytes(written, PreambleForm::Current), true);
    EXPECT_EQ(index.instanceFiles, written.instanceFiles);
    EXPECT_FALSE(stream_->shortRead());
}

}  // namespace
