/*
 * Decodes the two kinds of locations file. Both readers take the same steps: a header in current
 * or legacy form, the fixed fields, reserved bytes whose number depends on that form, one double
 * per location with a trailing value, then the location records. The element counts and the
 * coordinate code stand once in the fixed part and are copied into each location, because its
 * element lists are read by them.
 */
#include <rayfold/binary/Locations.h>

#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/BoundedRead.h>
#include <rayfold/binary/ReaderDiagnostics.h>
#include <rayfold/binary/ReservedBytes.h>

namespace tarvix::binary {

namespace {

// The header in either form; the legacy form is announced to the stream's diagnostics.
bool readHeaderAnnouncingLegacy(BinaryStream& stream, BinaryFileHeader& header,
                                const char* legacyMessage) {
    if (readHeaderPreamble(header, stream)) {
        return true;
    }
    remark(stream, DiagnosticKind::Note, legacyMessage);
    readLegacyPreamble(header, stream);
    return false;
}

// File size of one location: leadBytes for its own fields plus both element lists. With 4 lead
// bytes, 2 transmit and 3 receive elements it is 4 + 5 * elementFileSize(code).
size_t recordFileSize(size_t leadBytes, uint32_t txCount, uint32_t rxCount, uint8_t code) {
    return leadBytes + (static_cast<size_t>(txCount) + rxCount) * elementFileSize(code);
}

// A template because the two location types share member names but no base class, and their
// element counts differ in width. The transmit list comes first in the file.
template <typename Location>
void readElementLists(BinaryStream& stream, Location& location) {
    readElementList(stream, location.txElements, location.txElementCount, location.coordSystem);
    readElementList(stream, location.rxElements, location.rxElementCount, location.coordSystem);
}

}  // namespace

BinaryStream& operator>>(BinaryStream& stream, StationaryLocations& set) {
    const bool current =
        readHeaderAnnouncingLegacy(stream, set.header, "Legacy stationary locations file...");
    stream.readValue(set.leadingWord);
    stream.readValue(set.startPoint);
    stream.readValue(set.stopPoint);
    stream.readValue(set.txElementCount);
    stream.readValue(set.rxElementCount);
    stream.readValue(set.coordSystem);
    readReserved(stream, set.reserved, StationaryLocations::kCurrentReservedBytes, current);

    // Both ends count, so points 5 to 9 give 5. The arithmetic is unsigned: 5 to 4 gives 0, while
    // 5 to 3 wraps to 4294967295, so n must only be used through the bounded reads.
    const uint32_t n = set.stopPoint - set.startPoint + 1u;
    readBoundedValues(stream, n, set.locationValues);
    stream.readValue(set.trailingValue);

    const uint8_t code = pointCodeOf(set.coordSystem);
    const size_t recordBytes = recordFileSize(4, set.txElementCount, set.rxElementCount, code);
    readBoundedList(stream, n, recordBytes, set.locations, [&](StationaryLocation& location) {
        // These three must be set before readElementLists, which takes the list lengths and the
        // point code from the location itself.
        location.coordSystem = code;
        location.txElementCount = set.txElementCount;
        location.rxElementCount = set.rxElementCount;
        stream.readValue(location.pointId);
        readElementLists(stream, location);
    });
    return stream;
}

BinaryStream& operator>>(BinaryStream& stream, TimeSeriesLocations& set) {
    const bool current =
        readHeaderAnnouncingLegacy(stream, set.header, "Legacy time series locations file...");
    stream.readValue(set.leadingWords[0]);
    stream.readValue(set.leadingWords[1]);
    stream.readValue(set.startTime);
    stream.readValue(set.stopTime);
    stream.readValue(set.locationCount);
    stream.readValue(set.txElementCount);
    stream.readValue(set.rxElementCount);
    stream.readValue(set.coordSystem);
    readReserved(stream, set.reserved, TimeSeriesLocations::kCurrentReservedBytes, current);

    readBoundedValues(stream, set.locationCount, set.locationValues);
    stream.readValue(set.trailingValue);

    const uint8_t code = pointCodeOf(set.coordSystem);
    // The 16 lead bytes are the two floats and two integers read below, 4 bytes each; a stationary
    // location has just its 4-byte pointId there.
    const size_t recordBytes = recordFileSize(16, set.txElementCount, set.rxElementCount, code);
    readBoundedList(stream, set.locationCount, recordBytes, set.locations,
                    [&](TimeSeriesLocation& location) {
                        location.coordSystem = code;
                        location.txElementCount = set.txElementCount;
                        location.rxElementCount = set.rxElementCount;
                        stream.readValue(location.firstFloat);
                        stream.readValue(location.secondFloat);
                        stream.readValue(location.firstInteger);
                        stream.readValue(location.secondInteger);
                        readElementLists(stream, location);
                    });
    return stream;
}

}  // namespace tarvix::binary
