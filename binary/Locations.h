#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/TxRxElement.h>

namespace tarvix::binary {

class BinaryStream;

// One point of a stationary set with its transmit and receive elements.
struct StationaryLocation {
    StationaryLocation() = default;
    explicit StationaryLocation(uint8_t code) : coordSystem(code) {}

    int32_t pointId = 0;  // stored as read; lookups go by list position
    uint8_t coordSystem = Cartesian;
    uint16_t txElementCount = 0;
    uint16_t rxElementCount = 0;
    std::vector<TxRxElement> txElements;
    std::vector<TxRxElement> rxElements;
};

// A stationary locations file: location i is point startPoint + i.
//
// Reading never trusts a count beyond the data: values, locations and elements are read only
// as far as the file goes, an entry the file cuts short is dropped, and a stopPoint below
// startPoint - 1 reads values until the data ends. The caller tells a file that was cut short
// by the stream's shortRead() afterwards.
struct StationaryLocations {
    explicit StationaryLocations(uint16_t code = 0) : coordSystem(code) { reserved.fill('x'); }

    BinaryFileHeader header{"StationaryLocations", 1};
    uint16_t leadingWord = 0;
    uint32_t startPoint = 0;
    uint32_t stopPoint = 0;
    uint16_t txElementCount = 0;
    uint16_t rxElementCount = 0;
    uint16_t coordSystem = 0;  // low byte: the CoordSystem of every element point
    static constexpr size_t kCurrentReservedBytes = 15;  // of 27; a legacy file has the last 12
    std::array<char, 27> reserved{};
    std::vector<double> locationValues;
    double trailingValue = 0.0;
    std::vector<StationaryLocation> locations;
};

struct TimeSeriesLocation {
    TimeSeriesLocation() = default;
    explicit TimeSeriesLocation(uint8_t code) : coordSystem(code) {}

    float firstFloat = 0.0f;
    float secondFloat = 0.0f;
    uint32_t firstInteger = 0;
    uint32_t secondInteger = 0;
    uint8_t coordSystem = Cartesian;
    uint32_t txElementCount = 0;
    uint32_t rxElementCount = 0;
    std::vector<TxRxElement> txElements;
    std::vector<TxRxElement> rxElements;
};

// A time series locations file; bounded reading as for StationaryLocations.
struct TimeSeriesLocations {
    explicit TimeSeriesLocations(uint16_t code = 0) : coordSystem(code) { reserved.fill('x'); }

    BinaryFileHeader header{"TimeSeriesLocations", 1};
    std::array<uint16_t, 2> leadingWords{};
    float startTime = 0.0f;  // seconds
    float stopTime = 0.0f;   // seconds
    uint32_t locationCount = 0;
    uint16_t txElementCount = 0;
    uint16_t rxElementCount = 0;
    uint16_t coordSystem = 0;
    static constexpr size_t kCurrentReservedBytes = 9;  // of 15; a legacy file has the last 6
    std::array<char, 15> reserved{};
    std::vector<double> locationValues;
    double trailingValue = 0.0;
    std::vector<TimeSeriesLocation> locations;
};

// Read a whole file from a stream standing at offset 0. The legacy form is announced with
// "Legacy stationary locations file..." / "Legacy time series locations file..." reported to the
// stream's diagnostics.
BinaryStream& operator>>(BinaryStream& stream, StationaryLocations& set);
BinaryStream& operator>>(BinaryStream& stream, TimeSeriesLocations& set);

}  // namespace tarvix::binary
