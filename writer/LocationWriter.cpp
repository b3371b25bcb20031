/*
 * Builds the two kinds of location file in memory, one for stationary points and one for time
 * series. Both follow the same path: preamble, fixed header, reserved bytes, a run of doubles,
 * then the locations with their transmitter elements before their receiver elements. They differ
 * in the header fields and in what introduces a location.
 */
#include "writer/LocationWriter.h"

#include "writer/ElementWriter.h"

namespace tarvix::writer {

namespace {

// Writes no count, and the trailing value goes out even for an empty list, so n values take 8 * (n
// + 1) bytes.
void writeValues(ByteWriter& out, const std::vector<double>& values, double trailingValue) {
    for (double value : values) {
        out.f64(value);
    }
    out.f64(trailingValue);
}

}  // namespace

std::vector<uint8_t> stationaryLocationsBytes(const binary::StationaryLocations& set,
                                              PreambleForm form) {
    ByteWriter out;
    writePreamble(out, form, set.header.kindName, binary::StationaryLocationsKind,
                  static_cast<uint16_t>(set.header.version));
    out.u16(set.leadingWord).u32(set.startPoint).u32(set.stopPoint);
    // These counts are the only ones in the file for the elements: the lists below go out whole,
    // with no length of their own, even if they hold a different number.
    out.u16(set.txElementCount).u16(set.rxElementCount).u16(set.coordSystem);
    writeReserved(out, set.reserved, binary::StationaryLocations::kCurrentReservedBytes, form);
    writeValues(out, set.locationValues, set.trailingValue);
    for (const auto& location : set.locations) {
        out.i32(location.pointId);
        writeElements(out, location.txElements);
        writeElements(out, location.rxElements);
    }
    return out.bytes();
}

std::vector<uint8_t> timeSeriesLocationsBytes(const binary::TimeSeriesLocations& set,
                                              PreambleForm form) {
    ByteWriter out;
    writePreamble(out, form, set.header.kindName, binary::TimeSeriesLocationsKind,
                  static_cast<uint16_t>(set.header.version));
    out.u16(set.leadingWords[0]).u16(set.leadingWords[1]);
    out.f32(set.startTime).f32(set.stopTime).u32(set.locationCount);
    out.u16(set.txElementCount).u16(set.rxElementCount).u16(set.coordSystem);
    writeReserved(out, set.reserved, binary::TimeSeriesLocations::kCurrentReservedBytes, form);
    writeValues(out, set.locationValues, set.trailingValue);
    // A time series location opens with 16 bytes, two floats and two integers, where a stationary
    // one has just its 4-byte point id.
    for (const auto& location : set.locations) {
        out.f32(location.firstFloat).f32(location.secondFloat);
        out.u32(location.firstInteger).u32(location.secondInteger);
        writeElements(out, location.txElements);
        writeElements(out, location.rxElements);
    }
    return out.bytes();
}

}  // namespace tarvix::writer
