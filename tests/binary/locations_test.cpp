/*
 * Checks how stationary and time series location files are read, by building a set, turning it
 * into bytes with the writer and reading it back. The two kinds share element lists and the same
 * overall order: fixed part, one value per location, a trailing double, then the locations.
 * Overloads for the parts that differ let the templates for reading, comparing and cutting files
 * serve both. The tests cover empty sets, exact sizes, both preamble forms, truncation, counts
 * beyond the data, gzip input and copying.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/CapturedOutput.h"
#include "support/MemoryStream.h"
#include "writer/LocationWriter.h"
#include <rayfold/binary/Locations.h>

using namespace tarvix;
using binary::StationaryLocations;
using binary::TimeSeriesLocations;
using rayfold::test::capturedOutput;
using rayfold::test::openBytes;
using rayfold::test::prefix;
using writer::PreambleForm;

namespace {

// Stationary sets copy all 27 characters and time series sets the first 15. No character repeats,
// so a shifted or misplaced copy shows.
constexpr char kReserved27[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0";

// Elements whose coordinates and values tell apart location k, list side and element i.
std::vector<binary::TxRxElement> elements(uint16_t count, uint8_t code, int k, int side) {
    std::vector<binary::TxRxElement> list;
    for (int i = 0; i < count; ++i) {
        // The code passed here decides which point class the element holds, and the casts below
        // fill fields of whichever class it is. The id encodes the place: k = 2, side 1 and i = 3
        // give 2103.
        binary::TxRxElement element(code);
        element.elementId = 1000 * k + 100 * side + i;
        element.values = {1.0 * k, 2.0 * side, 3.0 * i};
        if (auto* utm = dynamic_cast<binary::UTMPoint*>(element.gPoint.get())) {
            utm->easting = 500000.0 + k;
            // Differs per element, so the second element of a list has zone -11.
            utm->zone = static_cast<int8_t>(-10 - i);
        } else if (auto* c = dynamic_cast<binary::CartesianPoint*>(element.gPoint.get())) {
            c->x = k + 0.25;
            c->z = -i;
        } else if (auto* ll = dynamic_cast<binary::LatLonPoint*>(element.gPoint.get())) {
            ll->latitude = 45.0 + k;
            ll->height = i;
        }
        list.push_back(element);
    }
    return list;
}

StationaryLocations stationary(uint32_t start, uint32_t stop, uint16_t tx, uint16_t rx,
                               uint16_t coordSystem) {
    StationaryLocations set(coordSystem);
    set.leadingWord = 0x1234;
    set.startPoint = start;
    set.stopPoint = stop;
    set.txElementCount = tx;
    set.rxElementCount = rx;
    std::memcpy(set.reserved.data(), kReserved27, 27);
    // Unsigned arithmetic, so a stop one below the start gives 0: 9 - 10 + 1. A lower stop would
    // wrap and make this loop run billions of times, which is why such sets are made by editing a
    // valid one afterwards.
    const uint32_t n = stop - start + 1;
    // Elements and locations take only the low byte, while the set keeps the full word: 0x0102
    // gives code 2.
    const auto code = static_cast<uint8_t>(coordSystem & 0xFF);
    for (uint32_t k = 0; k < n; ++k) {
        set.locationValues.push_back(0.5 + k);
        binary::StationaryLocation location(code);
        // Tripled so that the id cannot be mistaken for the index or the point number: point 4 has
        // id 12.
        location.pointId = static_cast<int32_t>(start + k) * 3;
        location.txElements = elements(tx, code, static_cast<int>(k), 0);
        location.rxElements = elements(rx, code, static_cast<int>(k), 1);
        set.locations.push_back(location);
    }
    set.trailingValue = 2.5;
    return set;
}

// Builds as many locations as the count says, so the written count and lists agree until a test
// changes one of them.
TimeSeriesLocations timeSeries(uint32_t count, uint16_t tx, uint16_t rx, uint16_t coordSystem) {
    TimeSeriesLocations set(coordSystem);
    set.leadingWords = {7, 8};
    set.startTime = 0.25f;
    set.stopTime = 9.5f;
    set.locationCount = count;
    set.txElementCount = tx;
    set.rxElementCount = rx;
    std::memcpy(set.reserved.data(), kReserved27, 15);
    const auto code = static_cast<uint8_t>(coordSystem & 0xFF);
    for (uint32_t k = 0; k < count; ++k) {
        set.locationValues.push_back(-1.0 * k);
        binary::TimeSeriesLocation location(code);
        location.firstFloat = 1.5f * k;
        location.secondFloat = -2.0f;
        location.firstInteger = 10 + k;
        // Above the signed 32-bit range, so a reader that took it as a signed number and widened
        // it would show up.
        location.secondInteger = 0xFFFFFFF0u;
        location.txElements = elements(tx, code, static_cast<int>(k), 0);
        location.rxElements = elements(rx, code, static_cast<int>(k), 1);
        set.locations.push_back(location);
    }
    set.trailingValue = -4.75;
    return set;
}

// The size and null checks are fatal because the lines after them index or dereference. They leave
// only this function, so the caller carries on with its next comparison.
void expectSameElements(const std::vector<binary::TxRxElement>& read,
                        const std::vector<binary::TxRxElement>& expected) {
    ASSERT_EQ(read.size(), expected.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].elementId, expected[i].elementId);
        EXPECT_EQ(read[i].values, expected[i].values);
        // The point is held by pointer, so its contents are compared through isEqual rather than
        // by address.
        ASSERT_NE(read[i].gPoint, nullptr);
        EXPECT_TRUE(read[i].gPoint->isEqual(*expected[i].gPoint)) << i;
    }
}

template <typename Location>
void expectSameLists(const Location& read, const Location& expected) {
    EXPECT_EQ(read.coordSystem, expected.coordSystem);
    // The counts read are held against the lengths of the expected lists, because the builders
    // above fill a location's lists without setting its own counts.
    EXPECT_EQ(read.txElementCount, expected.txElements.size());
    EXPECT_EQ(read.rxElementCount, expected.rxElements.size());
    expectSameElements(read.txElements, expected.txElements);
    expectSameElements(read.rxElements, expected.rxElements);
}

void expectSameLocation(const binary::StationaryLocation& read,
                        const binary::StationaryLocation& expected) {
    EXPECT_EQ(read.pointId, expected.pointId);
    expectSameLists(read, expected);
}

void expectSameLocation(const binary::TimeSeriesLocation& read,
                        const binary::TimeSeriesLocation& expected) {
    EXPECT_EQ(read.firstFloat, expected.firstFloat);
    EXPECT_EQ(read.secondFloat, expected.secondFloat);
    EXPECT_EQ(read.firstInteger, expected.firstInteger);
    EXPECT_EQ(read.secondInteger, expected.secondInteger);
    expectSameLists(read, expected);
}

// The reserved bytes are left out, since each form carries only part of them; the test of both
// forms checks them separately.
void expectSameFixedPart(const StationaryLocations& read, const StationaryLocations& expected) {
    EXPECT_EQ(read.leadingWord, expected.leadingWord);
    EXPECT_EQ(read.startPoint, expected.startPoint);
    EXPECT_EQ(read.stopPoint, expected.stopPoint);
    EXPECT_EQ(read.txElementCount, expected.txElementCount);
    EXPECT_EQ(read.rxElementCount, expected.rxElementCount);
    EXPECT_EQ(read.coordSystem, expected.coordSystem);
}

void expectSameFixedPart(const TimeSeriesLocations& read, const TimeSeriesLocations& expected) {
    EXPECT_EQ(read.leadingWords, expected.leadingWords);
    EXPECT_EQ(read.startTime, expected.startTime);
    EXPECT_EQ(read.stopTime, expected.stopTime);
    EXPECT_EQ(read.locationCount, expected.locationCount);
    EXPECT_EQ(read.txElementCount, expected.txElementCount);
    EXPECT_EQ(read.rxElementCount, expected.rxElementCount);
    EXPECT_EQ(read.coordSystem, expected.coordSystem);
}

// The overloads for the fixed part and for a location have to be declared above this template.
// Their argument types live in another namespace, so a later declaration here would not be found
// when the template is instantiated.
template <typename Set>
void expectSameSet(const Set& read, const Set& expected) {
    expectSameFixedPart(read, expected);
    EXPECT_EQ(read.locationValues, expected.locationValues);
    EXPECT_EQ(read.trailingValue, expected.trailingValue);
    ASSERT_EQ(read.locations.size(), expected.locations.size());
    for (size_t k = 0; k < read.locations.size(); ++k) {
        expectSameLocation(read.locations[k], expected.locations[k]);
    }
}

template <typename Set>
Set readSet(const std::vector<uint8_t>& bytes, bool gzip = false, bool* cutShort = nullptr) {
    auto stream = openBytes(bytes, "locations.bin", gzip);
    // Starts with coordinate system 0, which the tests do not write, so the comparison of
    // coordSystem shows that it really came from the file.
    Set set(0);
    *stream >> set;
    if (cutShort != nullptr) {
        *cutShort = stream->shortRead();
    } else {
        EXPECT_FALSE(stream->shortRead());
    }
    return set;
}

// One name for both writers, so that checkEveryPrefix can turn either kind of set into bytes.
std::vector<uint8_t> bytesOf(const StationaryLocations& set, PreambleForm form) {
    return writer::stationaryLocationsBytes(set, form);
}
std::vector<uint8_t> bytesOf(const TimeSeriesLocations& set, PreambleForm form) {
    return writer::timeSeriesLocationsBytes(set, form);
}

}  // namespace

// stopPoint = startPoint - 1 and locationCount 0: the fixed part (64 or 32 bytes) and the
// trailing double, nothing else.
TEST(LocationFiles, EmptySetsHoldTheFixedPartAndTheTrailingValue) {
    for (auto form : {PreambleForm::Current, PreambleForm::Legacy}) {
        SCOPED_TRACE(form == PreambleForm::Current ? "current" : "legacy");
        const size_t expectedSize = (form == PreambleForm::Current ? 64 : 32) + 8;

        // The element counts are not zero, which shows that they add no bytes when there is no
        // location to hold elements.
        const auto noPoints = stationary(10, 9, 1, 1, 1);
        const auto stationaryBytes = bytesOf(noPoints, form);
        ASSERT_EQ(stationaryBytes.size(), expectedSize);
        const auto readStationary = readSet<StationaryLocations>(stationaryBytes);
        expectSameSet(readStationary, noPoints);
        EXPECT_EQ(readStationary.trailingValue, 2.5);

        const auto noLocations = timeSeries(0, 2, 2, 3);
        const auto timeSeriesBytes = bytesOf(noLocations, form);
        ASSERT_EQ(timeSeriesBytes.size(), expectedSize);
        const auto readTimeSeries = readSet<TimeSeriesLocations>(timeSeriesBytes);
        expectSameSet(readTimeSeries, noLocations);
        EXPECT_EQ(readTimeSeries.trailingValue, -4.75);
    }
}

// startPoint = stopPoint: one location. coordSystem 0x0102 gives UTM points (53 bytes each):
// 64 + 8 (value) + 8 (trailing) + 4 (pointId) + 3 * 53 = 243 bytes.
TEST(LocationFiles, OneStationaryLocationWithUtmElements) {
    const auto written = stationary(4, 4, 1, 2, 0x0102);
    const auto bytes = bytesOf(written, PreambleForm::Current);
    ASSERT_EQ(bytes.size(), 243u);
    // Offset 80 is 64 for the fixed part, 8 for the single value and 8 for the trailing double, so
    // the trailing value stands before the locations and not at the end of the file. Copying with
    // memcpy avoids any alignment question.
    int32_t pointIdAt80 = 0;
    std::memcpy(&pointIdAt80, bytes.data() + 80, 4);
    EXPECT_EQ(pointIdAt80, 12);

    for (bool gzip : {false, true}) {
        SCOPED_TRACE(gzip);
        const auto read = readSet<StationaryLocations>(bytes, gzip);
        expectSameSet(read, written);
        ASSERT_EQ(read.locations.size(), 1u);
        const auto& location = read.locations[0];
        // The location keeps the low byte of 0x0102, while expectSameSet has already checked the
        // whole word on the set.
        EXPECT_EQ(location.coordSystem, 2);
        int8_t zone = 0;
        ASSERT_TRUE(binary::utmZoneOf(location.rxElements[1], zone));
        EXPECT_EQ(zone, -11);
    }
}

TEST(LocationFiles, TimeSeriesLocationsWithoutTransmitElements) {
    const auto written = timeSeries(2, 0, 1, 3);
    const auto bytes = bytesOf(written, PreambleForm::Current);
    // Two values of 8 bytes, the trailing double, and two locations of 16 bytes of plain fields
    // plus one 52-byte element: 224 bytes.
    ASSERT_EQ(bytes.size(), 64u + 2 * 8 + 8 + 2 * (16 + 52));
    const auto read = readSet<TimeSeriesLocations>(bytes);
    expectSameSet(read, written);
    for (const auto& location : read.locations) {
        EXPECT_TRUE(location.txElements.empty());
        EXPECT_EQ(location.rxElements.size(), 1u);
    }
}

// The same fields in both forms read alike; only the legacy form is announced, and the file's
// reserved bytes land at the front (current) or the back (legacy) of the x-filled array.
TEST(LocationFiles, LegacyFormReadsLikeTheCurrentForm) {
    const auto stationarySet = stationary(3, 5, 1, 1, 3);
    const auto timeSeriesSet = timeSeries(2, 1, 0, 1);
    struct Case {
        PreambleForm form;
        std::string stationaryLine, timeSeriesLine, stationaryReserved, timeSeriesReserved;
    };
    // The forms split each reserved array without overlap: 15 and 12 of the 27 characters for
    // stationary sets, 9 and 6 of the 15 for time series sets.
    const Case cases[] = {
        {PreambleForm::Current, "", "", "ABCDEFGHIJKLMNOxxxxxxxxxxxx", "ABCDEFGHIxxxxxx"},
        {PreambleForm::Legacy, "Legacy stationary locations file...\n",
         "Legacy time series locations file...\n", "xxxxxxxxxxxxxxxPQRSTUVWXYZ0",
         "xxxxxxxxxJKLMNO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stationaryLine);
        // Declared outside the lambda because capturedOutput returns the printed text, not the
        // set. The initial 0 is replaced by the assignment.
        StationaryLocations readStationary(0);
        EXPECT_EQ(capturedOutput([&] {
                      readStationary = readSet<StationaryLocations>(bytesOf(stationarySet, c.form));
                  }),
                  c.stationaryLine);
        expectSameSet(readStationary, stationarySet);
        EXPECT_EQ(readStationary.header.kindName, "StationaryLocations");
        EXPECT_EQ(readStationary.header.version, 1);
        EXPECT_EQ(std::string(readStationary.reserved.begin(), readStationary.reserved.end()),
                  c.stationaryReserved);

        TimeSeriesLocations readTimeSeries(0);
        EXPECT_EQ(capturedOutput([&] {
                      readTimeSeries = readSet<TimeSeriesLocations>(bytesOf(timeSeriesSet, c.form));
                  }),
                  c.timeSeriesLine);
        expectSameSet(readTimeSeries, timeSeriesSet);
        EXPECT_EQ(readTimeSeries.header.kindName, "TimeSeriesLocations");
        EXPECT_EQ(std::string(readTimeSeries.reserved.begin(), readTimeSeries.reserved.end()),
                  c.timeSeriesReserved);
    }
}

// Every prefix of a file reads without failing: the locations read are exactly the complete
// ones, and the stream says the file was cut short.
template <typename Set>
void checkEveryPrefix(const Set& written) {
    for (auto form : {PreambleForm::Current, PreambleForm::Legacy}) {
        const auto bytes = bytesOf(written, form);
        for (size_t length = 0; length < bytes.size(); ++length) {
            SCOPED_TRACE(length);
            bool cutShort = false;
            Set read(0);
            // The capture keeps the legacy announcement from being printed for each length tried.
            capturedOutput([&] { read = readSet<Set>(prefix(bytes, length), false, &cutShort); });
            EXPECT_TRUE(cutShort);
            // Fatal, since the loop below indexes the written locations. A missing last byte must
            // already cost the last location.
            ASSERT_LT(read.locations.size(), written.locations.size());
            for (size_t k = 0; k < read.locations.size(); ++k) {
                expectSameLocation(read.locations[k], written.locations[k]);
            }
            // The failure state belongs to the whole test, so after a failed first call a second
            // call in the same test gives up after its first length.
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

TEST(LocationFiles, TruncatedFilesKeepOnlyCompleteLocations) {
    // The two kinds differ in point class and in element counts, so cuts fall inside UTM elements
    // in one file and geographic ones in the other.
    checkEveryPrefix(stationary(0, 2, 2, 1, 2));
    checkEveryPrefix(timeSeries(3, 1, 2, 3));
}

// Counts far beyond a tiny file: a stopPoint below startPoint - 1 (n wraps to about 4 billion),
// and the largest locationCount. Values are read as far as the data goes; nothing is allocated
// from the count.
TEST(LocationFiles, HugeCountsReadOnlyAsFarAsTheData) {
    // Built with a valid range and then altered, as 3 - 5 + 1 wraps to 4294967295. The second set
    // reaches the same number without wrapping, from 0 to 0xFFFFFFFE.
    auto wrapped = stationary(5, 5, 1, 1, 1);
    wrapped.stopPoint = 3;
    // Without locations the trailing double is the last thing in the file. Bytes of a location
    // after it would be read as further values.
    wrapped.locations.clear();
    wrapped.locationValues = {1.0, 2.0};  // then the trailing 2.5, read as a third value
    auto widest = stationary(5, 5, 1, 1, 1);
    widest.startPoint = 0;
    widest.stopPoint = 0xFFFFFFFEu;
    widest.locations.clear();
    widest.locationValues = {1.0, 2.0};
    auto manyTimes = timeSeries(0, 1, 1, 1);
    manyTimes.locationCount = 0xFFFFFFFFu;
    manyTimes.locationValues = {1.0, 2.0};
    // Replaces the builder's -4.75, so that one list of expected values serves both kinds.
    manyTimes.trailingValue = 2.5;

    const std::vector<double> expectedValues{1.0, 2.0, 2.5};
    for (bool gzip : {false, true}) {
        SCOPED_TRACE(gzip);
        for (const auto* set : {&wrapped, &widest}) {
            bool cutShort = false;
            const auto read =
                readSet<StationaryLocations>(bytesOf(*set, PreambleForm::Current), gzip, &cutShort);
            EXPECT_TRUE(cutShort);
            EXPECT_EQ(read.locationValues, expectedValues);
            // Three values are kept, so a large capacity could only come from the count.
            EXPECT_LE(read.locationValues.capacity(), 4096u);
            // The 2.5 has already been used up as a value, so the trailing value must stay at
            // zero.
            EXPECT_EQ(read.trailingValue, 0.0);
            EXPECT_TRUE(read.locations.empty());
        }
        bool cutShort = false;
        const auto read =
            readSet<TimeSeriesLocations>(bytesOf(manyTimes, PreambleForm::Legacy), gzip, &cutShort);
        EXPECT_TRUE(cutShort);
        EXPECT_EQ(read.locationValues, expectedValues);
        EXPECT_LE(read.locationValues.capacity(), 4096u);
        EXPECT_TRUE(read.locations.empty());
    }
}

TEST(LocationFiles, GzipReadsLikePlain) {
    // Points 100 to 140 make 41 locations, and the other set has 25, so the compressed data spans
    // many records of each kind.
    const auto stationarySet = stationary(100, 140, 2, 3, 3);
    const auto timeSeriesSet = timeSeries(25, 1, 1, 2);
    for (auto form : {PreambleForm::Current, PreambleForm::Legacy}) {
        // Reading happens inside the capture to swallow the legacy announcements; the comparisons
        // still report to the running test.
        capturedOutput([&] {
            expectSameSet(readSet<StationaryLocations>(bytesOf(stationarySet, form), true),
                          stationarySet);
            expectSameSet(readSet<TimeSeriesLocations>(bytesOf(timeSeriesSet, form), true),
                          timeSeriesSet);
        });
    }
}

// The copy of a set owns its own element points.
TEST(LocationFiles, CopiesAreDeep) {
    const auto original = stationary(0, 0, 1, 0, 3);
    auto copy = original;
    // The reference cast throws if code 3 did not create a geographic point, so the change cannot
    // be skipped silently.
    dynamic_cast<binary::LatLonPoint&>(*copy.locations[0].txElements[0].gPoint).latitude = -1.0;
    expectSameSet(readSet<StationaryLocations>(bytesOf(original, PreambleForm::Current)), original);
    // The round trip above would match even if the points were shared, because both sides come
    // from the original. Only this check shows that its latitude, 45.0 + 0, is untouched.
    EXPECT_EQ(dynamic_cast<const binary::LatLonPoint&>(*original.locations[0].txElements[0].gPoint)
                  .latitude,
              45.0);
}
