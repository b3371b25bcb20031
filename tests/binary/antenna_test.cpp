/*
 * Writes antenna records to bytes, reads them back and compares the two. antenna() makes a record,
 * bytesOf() lays it out with a current or legacy preamble, and readAntenna() reads it from a plain
 * or gzip stream and reports how far it got. After the preamble come the phase reference point,
 * setId, role, two counts and the entries. Further tests alter counts, role or coordinate code, or
 * cut the bytes short, to pin down what the reader keeps then.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/CapturedOutput.h"
#include "support/MemoryStream.h"
#include "writer/AntennaWriter.h"
#include <rayfold/binary/AntennaData.h>

using namespace tarvix;
using binary::AntennaData;
using rayfold::test::capturedOutput;
using rayfold::test::openBytes;
using rayfold::test::prefix;
using writer::PreambleForm;

namespace {

// Goes into those bytes of an entry that belong to none of the lists. antenna() gives no such
// value to the short records here, so finding it in a list means that a field was read from the
// wrong place.
constexpr double kSkipped = 99.0;

// An antenna of the role and version with `entries` entries (firstCount 1) and a Cartesian
// phase reference point at (1, 2, 3).
AntennaData antenna(char role, int version, uint32_t entries) {
    AntennaData a(1);
    a.header.version = version;
    a.setId = 42;
    a.role = role;
    a.firstCount = 1;
    a.secondCount = entries;
    // Code 1 makes a Cartesian point. The cast is to a reference, so any other class would throw
    // here.
    auto& point = dynamic_cast<binary::CartesianPoint&>(*a.phaseReference.gPointPhaseRef);
    point.x = 1.0;
    point.y = 2.0;
    point.z = 3.0;
    // Values differ from entry to entry and from list to list, so a shifted or swapped field
    // shows. Role 't' fills inputPower and any other role rxPowerFactor; the other list stays
    // empty, as it does after reading.
    for (uint32_t k = 0; k < entries; ++k) {
        a.gainFactor.push_back(1.0 + k);
        (role == 't' ? a.inputPower : a.rxPowerFactor).push_back(10.0 + k);
        a.frequency.push_back(2.4e9 + k);
        // Only version 2 stores level and scale. For other versions these are the values the
        // reader supplies, 0 and 1, so that the record can be compared as a whole.
        a.levelDb.push_back(version == 2 ? -3.0 - k : 0.0);
        a.scale.push_back(version == 2 ? 0.5 + k : 1.0);
    }
    return a;
}

std::vector<uint8_t> bytesOf(const AntennaData& a, PreambleForm form = PreambleForm::Current) {
    return writer::antennaBytes(a, form, kSkipped);
}

// A caller that passes no cutShort expects complete data, and a short read then fails its test.
// With cutShort the flag is handed over unchecked. position receives the number of bytes consumed,
// which shows data left unread.
AntennaData readAntenna(const std::vector<uint8_t>& bytes, bool gzip = false,
                        bool* cutShort = nullptr, int64_t* position = nullptr) {
    auto stream = openBytes(bytes, "antenna.bin", gzip);
    AntennaData a(1);
    *stream >> a;
    if (cutShort != nullptr) {
        *cutShort = stream->shortRead();
    } else {
        EXPECT_FALSE(stream->shortRead());
    }
    if (position != nullptr) {
        *position = stream->position();
    }
    return a;
}

// Doubles are compared exactly, since they pass through the file unchanged. The reserved bytes are
// not compared.
void expectSameAntenna(const AntennaData& read, const AntennaData& expected) {
    EXPECT_EQ(read.header.version, expected.header.version);
    EXPECT_EQ(read.coordSystem, expected.coordSystem);
    EXPECT_EQ(read.setId, expected.setId);
    EXPECT_EQ(read.role, expected.role);
    EXPECT_EQ(read.firstCount, expected.firstCount);
    EXPECT_EQ(read.secondCount, expected.secondCount);
    EXPECT_EQ(read.gainFactor, expected.gainFactor);
    EXPECT_EQ(read.inputPower, expected.inputPower);
    EXPECT_EQ(read.frequency, expected.frequency);
    EXPECT_EQ(read.rxPowerFactor, expected.rxPowerFactor);
    EXPECT_EQ(read.levelDb, expected.levelDb);
    EXPECT_EQ(read.scale, expected.scale);
    // A null point would crash the comparison below. The ASSERT leaves only this function; the
    // calling test goes on.
    ASSERT_NE(read.phaseReference.gPointPhaseRef, nullptr);
    EXPECT_TRUE(
        read.phaseReference.gPointPhaseRef->isEqual(*expected.phaseReference.gPointPhaseRef));
}

}  // namespace

// Current header "Antenna" is 21 bytes, then coordSystem and 11 reserved bytes: the point at 34,
// then setId, role and the two counts (13 bytes).
TEST(AntennaFile, VersionOneTransmitterOfThreeEntriesConsumes72EntryBytes) {
    const auto written = antenna('t', 1, 3);
    const auto bytes = bytesOf(written);
    // The point takes three doubles, 24 bytes; setId, role and the counts take 4 + 1 + 4 + 4. With
    // three entries of 24 bytes the file has 143 bytes.
    ASSERT_EQ(bytes.size(), 34u + 24 + 13 + 72);
    double pointX = 0.0;
    std::memcpy(&pointX, bytes.data() + 34, 8);
    EXPECT_EQ(pointX, 1.0);

    int64_t position = 0;
    const auto read = readAntenna(bytes, false, nullptr, &position);
    EXPECT_EQ(position, static_cast<int64_t>(bytes.size()));
    expectSameAntenna(read, written);
    // Version 1 has no bytes for these two lists, yet they get as many elements as the others,
    // filled with defaults.
    EXPECT_EQ(read.levelDb, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(read.scale, (std::vector<double>{1, 1, 1}));
    EXPECT_TRUE(read.rxPowerFactor.empty());
    EXPECT_EQ(std::string(read.reserved.begin(), read.reserved.end()), std::string(37, 'x'));
}

TEST(AntennaFile, EntrySizePerRoleAndVersion) {
    struct Case {
        char role;
        int version;
        size_t entryBytes;
    };
    // Fields are 8 bytes each. A version 1 transmitter entry has gain, power and frequency, 24
    // bytes; version 2 adds level and scale, 16 more. A receiver entry has 8 further bytes that
    // end up in no list. Version 3 is laid out like version 1: the longer entry belongs to version
    // 2 alone, not to 2 and later.
    const Case cases[] = {{'t', 2, 40}, {'t', 1, 24}, {'r', 2, 48}, {'r', 1, 32}, {'r', 3, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.role << c.version);
        for (auto form : {PreambleForm::Current, PreambleForm::Legacy}) {
            const auto written = antenna(c.role, c.version, 2);
            const auto bytes = bytesOf(written, form);
            // The legacy preamble is two bytes shorter: 4 + 2 + 26 against 21 + 2 + 11.
            const size_t pointAt = form == PreambleForm::Current ? 34 : 32;
            ASSERT_EQ(bytes.size(), pointAt + 24 + 13 + 2 * c.entryBytes);
            int64_t position = 0;
            const auto read = readAntenna(bytes, false, nullptr, &position);
            EXPECT_EQ(position, static_cast<int64_t>(bytes.size()));
            expectSameAntenna(read, written);
            for (const auto* list : {&read.gainFactor, &read.inputPower, &read.frequency,
                                     &read.rxPowerFactor, &read.levelDb, &read.scale}) {
                EXPECT_EQ(std::count(list->begin(), list->end(), kSkipped), 0);
            }
        }
    }
}

TEST(AntennaFile, FirstCountZeroGivesNoEntries) {
    auto written = antenna('r', 2, 0);
    // The number of entries is the product of the counts, so 0 * 7 gives none, and the reader must
    // not look for data after the counts.
    written.firstCount = 0;
    written.secondCount = 7;
    const auto read = readAntenna(bytesOf(written));
    for (const auto* list : {&read.gainFactor, &read.inputPower, &read.frequency,
                             &read.rxPowerFactor, &read.levelDb, &read.scale}) {
        EXPECT_TRUE(list->empty());
    }
}

// firstCount * secondCount is a 32-bit product: 0x10000 * 0x10000 is 0 entries, 0xFFFF * 0x10001
// is 0xFFFFFFFF entries in a file that holds one.
TEST(AntennaFile, EntryCountIsA32BitProductReadOnlyAsFarAsTheData) {
    auto wrapsToZero = antenna('t', 2, 1);
    wrapsToZero.firstCount = 0x10000;
    wrapsToZero.secondCount = 0x10000;
    int64_t position = 0;
    const auto none = readAntenna(bytesOf(wrapsToZero), false, nullptr, &position);
    EXPECT_TRUE(none.gainFactor.empty());
    // The file does hold one entry of 40 bytes, which stays unread: reading stops at byte 71 of
    // 111.
    EXPECT_EQ(position, 34 + 24 + 13);

    auto huge = antenna('t', 2, 1);
    huge.firstCount = 0xFFFF;
    huge.secondCount = 0x10001;
    // Lists sized to the count up front would need about 34 GB each. Reading has to stop after the
    // one entry that is there, also for gzip, where the file's size does not tell the length of
    // the data.
    for (bool gzip : {false, true}) {
        bool cutShort = false;
        const auto read = readAntenna(bytesOf(huge), gzip, &cutShort);
        EXPECT_TRUE(cutShort);
        EXPECT_EQ(read.gainFactor, (std::vector<double>{1.0}));
        EXPECT_EQ(read.inputPower, (std::vector<double>{10.0}));
        EXPECT_EQ(read.scale, (std::vector<double>{0.5}));
    }
}

// A role other than 't' or 'r' reads nothing after secondCount. Its zero lists are sized to the
// entries, but never beyond what the rest of the file could hold at 24 bytes an entry.
TEST(AntennaFile, UnknownRoleReadsNothingAfterTheCounts) {
    // The record has no entries of its own, so the bytes end after the counts, which promise 2 * 3
    // entries.
    auto written = antenna('x', 2, 0);
    written.firstCount = 2;
    written.secondCount = 3;
    auto bytes = bytesOf(written);
    const size_t countsEnd = bytes.size();
    // Room for the six entries, so that the size limit does not apply here. The filler is not
    // zero, so a value read from it would show in the lists.
    bytes.resize(countsEnd + 6 * 24, 0xAB);
    for (bool gzip : {false, true}) {
        SCOPED_TRACE(gzip);
        int64_t position = 0;
        const auto read = readAntenna(bytes, gzip, nullptr, &position);
        EXPECT_EQ(position, static_cast<int64_t>(countsEnd));
        EXPECT_EQ(read.role, 'x');
        // Zero throughout, scale included: the default of 1 is not used for this role.
        for (const auto* list : {&read.gainFactor, &read.frequency, &read.levelDb, &read.scale}) {
            EXPECT_EQ(*list, std::vector<double>(6, 0.0));
        }
        double value = 0.0;
        // The two power lists stay empty, so even index 0 is outside them.
        EXPECT_FALSE(read.inputPowerAt(0, value));
        EXPECT_FALSE(read.rxPowerFactorAt(0, value));
    }

    written.firstCount = 0xFFFFFFFFu;
    written.secondCount = 1;
    for (bool gzip : {false, true}) {
        bytes = bytesOf(written);
        // 100 bytes hold four entries of 24 with 4 bytes over, so the lists stop at 4 in place of
        // 0xFFFFFFFF.
        bytes.resize(bytes.size() + 100, 0);
        const auto read = readAntenna(bytes, gzip);
        EXPECT_EQ(read.gainFactor.size(), 4u);
        EXPECT_EQ(read.scale.size(), 4u);
    }
}

// The point's class comes from the file; an invalid code reports twice (once when the stream
// constructor makes the point, once when reading replaces it), consumes nothing for the point,
// and reads setId from the point's first bytes.
TEST(AntennaFile, InvalidCoordSystemLeavesNoPhaseReference) {
    auto written = antenna('t', 2, 1);
    // Only the code is changed. The point object is still Cartesian, so its 24 bytes are written
    // all the same.
    written.coordSystem = 0x0107;
    auto stream = openBytes(bytesOf(written), "antenna.bin");
    const std::string output = capturedOutput([&] {
        AntennaData a(*stream);
        EXPECT_EQ(a.coordSystem, 0x0107);
        EXPECT_EQ(a.phaseReference.gPointPhaseRef, nullptr);
        *stream >> a;
        EXPECT_EQ(a.phaseReference.gPointPhaseRef, nullptr);
        // The double 1.0 is 0x3FF0000000000000 and its low four bytes come first in the file, so
        // setId reads as 0 and not as the 42 written.
        EXPECT_EQ(a.setId, 0u);  // low half of the point's x = 1.0
    });
    EXPECT_EQ(output,
              "ERROR gPointPhaseRef::gPointPhaseRef invalid coordSystem\n"
              "ERROR gPointPhaseRef::gPointPhaseRef invalid coordSystem\n"
              "ERROR PhaseRefPoint >> gPointPhaseRef NULL\n");
}

TEST(AntennaFile, ConstructionFromCodeOrStream) {
    const AntennaData empty(0x0203);
    EXPECT_EQ(empty.header.kindName, "Antenna");
    EXPECT_EQ(empty.header.version, 2);
    EXPECT_EQ(empty.coordSystem, 0x0203);
    EXPECT_EQ(std::string(empty.reserved.begin(), empty.reserved.end()), std::string(37, 'x'));
    ASSERT_NE(empty.phaseReference.gPointPhaseRef, nullptr);
    // This code makes a latitude and longitude point, equal to a default one as nothing has been
    // read into it.
    EXPECT_TRUE(empty.phaseReference.gPointPhaseRef->isEqual(binary::LatLonPoint()));
    EXPECT_TRUE(empty.gainFactor.empty());

    auto written = antenna('r', 1, 1);
    written.coordSystem = 2;
    written.phaseReference = binary::PhaseRefPoint(2);
    // Differs from the 'x' an object starts with. The object made from the stream must still hold
    // 'x', so these bytes are not taken over.
    written.reserved.fill('R');
    auto stream = openBytes(bytesOf(written, PreambleForm::Legacy), "antenna.bin");
    const AntennaData fromStream(*stream);
    EXPECT_EQ(fromStream.header.kindName, "Antenna");
    EXPECT_EQ(fromStream.header.version, 1);
    EXPECT_EQ(fromStream.coordSystem, 2);
    EXPECT_EQ(std::string(fromStream.reserved.begin(), fromStream.reserved.end()),
              std::string(37, 'x'));
    int8_t zone = 0;
    EXPECT_TRUE(binary::utmZoneOf(fromStream.phaseReference, zone));
    // The stream constructor consumes just the legacy preamble, 32 bytes, and stops in front of
    // the point. It makes a point of the class the code asks for; its coordinates are still to be
    // read.
    EXPECT_EQ(stream->position(), 4 + 2 + 26);
}

TEST(AntennaFile, AccessorsGiveDefaultsOutsideTheLists) {
    const auto a = antenna('t', 2, 2);
    using Accessor = bool (AntennaData::*)(int, double&) const;
    struct Case {
        const char* name;
        Accessor accessor;
        double fallback;
        double second;
    };
    // The fallbacks are 1 for the two factors gainFactor and scale and 0 for the rest. The last
    // column is entry 1 as antenna() fills it: gain 1 + 1, power 10 + 1, level -3 - 1, scale 0.5 +
    // 1. A transmitter has no rxPowerFactor list, so there even index 1 gives the fallback.
    const Case cases[] = {
        {"gainFactor", &AntennaData::gainFactorAt, 1.0, 2.0},
        {"inputPower", &AntennaData::inputPowerAt, 0.0, 11.0},
        {"frequency", &AntennaData::frequencyAt, 0.0, 2.4e9 + 1},
        {"rxPowerFactor", &AntennaData::rxPowerFactorAt, 0.0, 0.0},
        {"levelDb", &AntennaData::levelDbAt, 0.0, -4.0},
        {"scale", &AntennaData::scaleAt, 1.0, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool present = std::string(c.name) != "rxPowerFactor";
        double value = -7.0;
        EXPECT_EQ((a.*c.accessor)(1, value), present);
        EXPECT_EQ(value, present ? c.second : c.fallback);
        // Just below the list, just past its two entries, and far beyond. Setting value to -7
        // first shows that the accessor overwrites it although it returns false.
        for (int index : {-1, 2, 1 << 30}) {
            value = -7.0;
            EXPECT_FALSE((a.*c.accessor)(index, value));
            EXPECT_EQ(value, c.fallback);
        }
    }
}

TEST(AntennaFile, CopiesOwnTheirPhaseReference) {
    const auto original = antenna('t', 2, 1);
    AntennaData copy = original;
    // Changing the copy's point must leave the original at 1.0, so copying has to duplicate the
    // point and not share it.
    dynamic_cast<binary::CartesianPoint&>(*copy.phaseReference.gPointPhaseRef).x = -5.0;
    EXPECT_EQ(
        dynamic_cast<const binary::CartesianPoint&>(*original.phaseReference.gPointPhaseRef).x,
        1.0);
    // A default PhaseRefPoint holds no point, and copying a record must cope with that null as
    // well.
    copy.phaseReference = binary::PhaseRefPoint();
    AntennaData copyOfPointless = copy;
    EXPECT_EQ(copyOfPointless.phaseReference.gPointPhaseRef, nullptr);
}

// Every prefix: no failure, the lists of the role stay the same length and hold exactly the
// complete entries.
TEST(AntennaFile, TruncatedFilesKeepOnlyCompleteEntries) {
    for (char role : {'t', 'r'}) {
        const auto written = antenna(role, 2, 3);
        for (auto form : {PreambleForm::Current, PreambleForm::Legacy}) {
            const auto bytes = bytesOf(written, form);
            // The full length is left out, so each read here is cut short and at least the last
            // entry is incomplete. For a transmitter with the current preamble, entries start at
            // byte 71 and take 40 bytes: a length of 150 leaves 79 bytes, one whole entry and a
            // part that must be dropped from the lists.
            for (size_t length = 0; length < bytes.size(); ++length) {
                SCOPED_TRACE(std::string(1, role) + " " + std::to_string(length));
                bool cutShort = false;
                AntennaData read(1);
                // Short data can make the reader print errors. They are caught here and not
                // checked.
                capturedOutput(
                    [&] { read = readAntenna(prefix(bytes, length), false, &cutShort); });
                EXPECT_TRUE(cutShort);
                // One list gives the count and the others are compared with that many written
                // elements, so a list that is longer or shorter fails too.
                const size_t n = read.gainFactor.size();
                ASSERT_LT(n, 3u);
                const auto& power = role == 't' ? read.inputPower : read.rxPowerFactor;
                const auto& expectedPower =
                    role == 't' ? written.inputPower : written.rxPowerFactor;
                EXPECT_EQ(power, prefix(expectedPower, n));
                EXPECT_EQ(read.gainFactor, prefix(written.gainFactor, n));
                EXPECT_EQ(read.frequency, prefix(written.frequency, n));
                EXPECT_EQ(read.levelDb, prefix(written.levelDb, n));
                EXPECT_EQ(read.scale, prefix(written.scale, n));
                // Stops at the first bad length, since the lengths after it would mostly repeat
                // the same failure.
                if (::testing::Test::HasFailure()) {
                    return;
                }
            }
        }
    }
}

TEST(AntennaFile, GzipReadsLikePlain) {
    for (char role : {'t', 'r'}) {
        // Fifty entries make about 2 kB or more of data, all of which has to come through
        // decompression complete and in order.
        const auto written = antenna(role, 2, 50);
        expectSameAntenna(readAntenna(bytesOf(written, PreambleForm::Legacy), true), written);
    }
}
