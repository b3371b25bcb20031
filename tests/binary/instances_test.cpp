/*
 * Checks how instances files are read, using bytes from the writer or placed by hand and read back
 * through an in-memory stream. The builders make records whose counts match their lists, and one
 * reading helper serves the tests and can report a short read or the end position. The tests cover
 * the layout of the current and legacy forms, the order of table values, truncation, counts beyond
 * the data, and gzip input. Doubles are compared exactly, because a value must come back with the
 * same bits it was written with.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/MemoryStream.h"
#include "writer/InstancesWriter.h"
#include <rayfold/binary/Instances.h>

using namespace tarvix;
using binary::InstanceRecord;
using binary::Instances;
using rayfold::test::openBytes;
using rayfold::test::prefix;
using writer::PreambleForm;

namespace {

// The counts equal the lengths of the lists filled below, and the file sizes expected by the tests
// depend on that. The base shifts the doubles other than pressure, so records with different bases
// can be told apart: base 2.0 with one pair gives temperature 17.0, humidity 48.0 and the pair
// (2.0, -2.0). The integer tables depend on the index alone.
InstanceRecord record(uint32_t pairs, uint32_t integerPairs, uint32_t triples, double base) {
    InstanceRecord r;
    r.doublePairCount = pairs;
    r.integerPairCount = integerPairs;
    r.tripleCount = triples;
    r.temperature = 15.0 + base;
    r.pressure = 1013.25;
    r.humidity = 50.0 - base;
    for (uint32_t i = 0; i < pairs; ++i) {
        r.doublePairsA.push_back(base + i);
        r.doublePairsB.push_back(-base - i);
    }
    for (uint32_t i = 0; i < integerPairs; ++i) {
        r.integerPairsA.push_back(100 + i);
        r.integerPairsB.push_back(200 + i);
    }
    for (uint32_t i = 0; i < triples; ++i) {
        r.triplesA.push_back(300 + i);
        r.triplesB.push_back(400 + i);
        r.triplesC.push_back(0.125 * i + base);
    }
    return r;
}

Instances instances(std::vector<InstanceRecord> records) {
    Instances set;
    // Copies 26 letters, 10 digits and the exclamation mark, without the terminator. No character
    // repeats, so a test can see which part of the array came from a file and where it landed.
    std::memcpy(set.reserved.data(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!", 37);
    set.instances = std::move(records);
    return set;
}

// Takes the counts as well as the lists, since a reader could fill a table and still lose its
// count. The checks are non-fatal, so one mismatch does not hide the others.
void expectSameRecord(const InstanceRecord& read, const InstanceRecord& expected) {
    EXPECT_EQ(read.doublePairCount, expected.doublePairCount);
    EXPECT_EQ(read.temperature, expected.temperature);
    EXPECT_EQ(read.pressure, expected.pressure);
    EXPECT_EQ(read.humidity, expected.humidity);
    EXPECT_EQ(read.doublePairsA, expected.doublePairsA);
    EXPECT_EQ(read.doublePairsB, expected.doublePairsB);
    EXPECT_EQ(read.integerPairCount, expected.integerPairCount);
    EXPECT_EQ(read.tripleCount, expected.tripleCount);
    EXPECT_EQ(read.integerPairsA, expected.integerPairsA);
    EXPECT_EQ(read.integerPairsB, expected.integerPairsB);
    EXPECT_EQ(read.triplesA, expected.triplesA);
    EXPECT_EQ(read.triplesB, expected.triplesB);
    EXPECT_EQ(read.triplesC, expected.triplesC);
}

Instances readInstances(const std::vector<uint8_t>& bytes, bool gzip = false,
                        bool* cutShort = nullptr, int64_t* position = nullptr) {
    auto stream = openBytes(bytes, "instances.bin", gzip);
    Instances set;
    *stream >> set;
    // A caller that passes no cutShort expects a complete file, so a short read fails its test
    // here. One that passes it receives the flag and judges for itself.
    if (cutShort != nullptr) {
        *cutShort = stream->shortRead();
    } else {
        EXPECT_FALSE(stream->shortRead());
    }
    if (position != nullptr) {
        *position = stream->position();
    }
    return set;
}

}  // namespace

// The body starts at 32 in both forms: a 4-byte count and records of 36 bytes plus their
// tables. The file's reserved bytes land in the first 9 (current) or last 28 (legacy).
TEST(InstancesFile, LayoutOfBothForms) {
    const auto empty = instances({});
    const auto one = instances({record(0, 0, 0, 1.0)});
    const auto full = instances({record(1, 2, 1, 2.0), record(0, 0, 0, 3.0)});
    struct Case {
        PreambleForm form;
        std::string reserved;
    };
    // An x marks a position that the form does not carry. The 9 and 28 carried characters cover
    // the 37 of the array without overlap.
    const Case cases[] = {
        {PreambleForm::Current, "ABCDEFGHI" + std::string(28, 'x')},
        {PreambleForm::Legacy, std::string(9, 'x') + "JKLMNOPQRSTUVWXYZ0123456789!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reserved);
        // The empty set takes 32 bytes plus the 4-byte count. The full one adds 36 for its first
        // record, 16 for a pair of doubles, 16 for two pairs of 4-byte integers, 16 for one triple
        // (4 + 4 + 8) and 36 for a record without tables, 156 in all.
        for (const auto& [set, size] : {std::pair{&empty, 36u}, std::pair{&one, 72u},
                                        std::pair{&full, 36u + 36 + 16 + 16 + 16 + 36}}) {
            const auto bytes = writer::instancesBytes(*set, c.form);
            ASSERT_EQ(bytes.size(), size);
            int64_t position = 0;
            const auto read = readInstances(bytes, false, nullptr, &position);
            // Equal record contents alone would not show that the reader stopped exactly at the
            // end of the file.
            EXPECT_EQ(position, static_cast<int64_t>(size));
            EXPECT_EQ(read.header.kindName, "Instances");
            EXPECT_EQ(read.header.version, 1);
            EXPECT_EQ(std::string(read.reserved.begin(), read.reserved.end()), c.reserved);
            ASSERT_EQ(read.instances.size(), set->instances.size());
            for (size_t i = 0; i < read.instances.size(); ++i) {
                expectSameRecord(read.instances[i], set->instances[i]);
            }
        }
    }
}

// A record of one pair of each kind, against hand-placed bytes: the first value of a pair goes
// to the A list.
TEST(InstancesFile, TableValuesLandInTheirLists) {
    writer::ByteWriter out;
    out.u16(7).u16(1).fill(28, '-');  // legacy header, reserved
    out.u32(1);
    // The pairs come directly after their count, ahead of the three plain doubles. The integer
    // pairs and the triples then follow, each behind its own count.
    out.u32(1).f64(0.5).f64(-0.5);
    out.f64(20.0).f64(1000.0).f64(80.0);
    out.u32(1).u32(11).u32(22);
    out.u32(1).u32(33).u32(44).f64(5.5);
    const auto read = readInstances(out.bytes());
    ASSERT_EQ(read.instances.size(), 1u);
    const auto& r = read.instances[0];
    EXPECT_EQ(r.doublePairsA, std::vector<double>{0.5});
    EXPECT_EQ(r.doublePairsB, std::vector<double>{-0.5});
    EXPECT_EQ(r.temperature, 20.0);
    EXPECT_EQ(r.pressure, 1000.0);
    EXPECT_EQ(r.humidity, 80.0);
    EXPECT_EQ(r.integerPairsA, std::vector<uint32_t>{11});
    EXPECT_EQ(r.integerPairsB, std::vector<uint32_t>{22});
    EXPECT_EQ(r.triplesA, std::vector<uint32_t>{33});
    EXPECT_EQ(r.triplesB, std::vector<uint32_t>{44});
    EXPECT_EQ(r.triplesC, std::vector<double>{5.5});
}

// The records take 108, 100 and 52 bytes after the first 36, so each form is cut at lengths 0 to
// 295. The full 296 bytes are left out because they would not read short.
TEST(InstancesFile, TruncatedFilesKeepOnlyCompleteRecords) {
    const auto written =
        instances({record(2, 1, 2, 0.0), record(1, 0, 3, 1.0), record(0, 2, 0, 2.0)});
    for (auto form : {PreambleForm::Current, PreambleForm::Legacy}) {
        const auto bytes = writer::instancesBytes(written, form);
        for (size_t length = 0; length < bytes.size(); ++length) {
            SCOPED_TRACE(length);
            bool cutShort = false;
            const auto read = readInstances(prefix(bytes, length), false, &cutShort);
            EXPECT_TRUE(cutShort);
            // Fatal because the loop below uses the read index on the written records. Even with
            // one byte missing, the last record must be dropped rather than kept in part.
            ASSERT_LT(read.instances.size(), written.instances.size());
            for (size_t i = 0; i < read.instances.size(); ++i) {
                expectSameRecord(read.instances[i], written.instances[i]);
            }
            // Stops at the first bad length, so one fault is not reported again for hundreds of
            // others.
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

// Counts of 0xFFFFFFFF in a tiny file: nothing is allocated from them and the reading ends
// with the data.
TEST(InstancesFile, HugeCountsReadOnlyAsFarAsTheData) {
    auto manyRecords =
        writer::instancesBytes(instances({record(0, 0, 0, 1.0)}), PreambleForm::Current);
    const uint32_t huge = 0xFFFFFFFFu;
    // Offset 32 holds the record count. One complete record still follows it, so that record must
    // survive.
    std::memcpy(manyRecords.data() + 32, &huge, 4);

    auto manyPairs =
        writer::instancesBytes(instances({record(1, 0, 0, 1.0)}), PreambleForm::Current);
    // Offset 36 holds the pair count of the first record. The 48 bytes behind it are read as three
    // pairs of 16 bytes, which leaves nothing for the temperature, so no record is complete.
    std::memcpy(manyPairs.data() + 36, &huge, 4);

    for (bool gzip : {false, true}) {
        SCOPED_TRACE(gzip);
        bool cutShort = false;
        const auto records = readInstances(manyRecords, gzip, &cutShort);
        EXPECT_TRUE(cutShort);
        ASSERT_EQ(records.instances.size(), 1u);
        EXPECT_EQ(records.instances[0].temperature, 16.0);
        // The capacity would show a reservation made from the count of 4294967295, even though
        // only one record was kept.
        EXPECT_LE(records.instances.capacity(), 4096u);

        const auto pairs = readInstances(manyPairs, gzip, &cutShort);
        EXPECT_TRUE(cutShort);
        EXPECT_TRUE(pairs.instances.empty());
    }
}

TEST(InstancesFile, GzipReadsLikePlain) {
    std::vector<InstanceRecord> records;
    // The remainders vary the table lengths, zero included, in a cycle of 12 records: i = 5 gives
    // two double pairs, one integer pair and one triple.
    for (int i = 0; i < 40; ++i) {
        records.push_back(record(i % 3, i % 2, i % 4, i));
    }
    const auto written = instances(records);
    const auto read = readInstances(writer::instancesBytes(written, PreambleForm::Current), true);
    ASSERT_EQ(read.instances.size(), written.instances.size());
    for (size_t i = 0; i < read.instances.size(); ++i) {
        expectSameRecord(read.instances[i], written.instances[i]);
    }
}
