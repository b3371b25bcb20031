#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/TxRxElement.h>

namespace tarvix::binary {

class BinaryStream;

// The antenna of one transmitter set (role 't') or receiver set (role 'r'). Entry k of the
// lists belongs to instance index k. Copies are deep (the phase reference point included).
struct AntennaData {
    // Empty antenna, version 2, with a phase reference point of the code at the origin.
    explicit AntennaData(uint16_t code);
    // Header, coordSystem and reserved bytes from the start of the stream; the reserved bytes
    // are then reset to x and the point is made for the code read. Read the object afterwards.
    explicit AntennaData(BinaryStream& stream);

    // Entry accessors: true with the entry, or false with the default (1 for gainFactor and
    // scale, 0 for the others) when index is negative or not below the list's size.
    // Units: inputPower watts, frequency hertz, levelDb decibels; the others are linear.
    bool gainFactorAt(int index, double& value) const;
    bool inputPowerAt(int index, double& value) const;
    bool frequencyAt(int index, double& value) const;
    bool rxPowerFactorAt(int index, double& value) const;
    bool levelDbAt(int index, double& value) const;
    bool scaleAt(int index, double& value) const;

    BinaryFileHeader header{"Antenna", 2};  // version 2 selects the long entry layout
    uint16_t coordSystem = 0;               // low byte: CoordSystem of the phase reference
    static constexpr size_t kCurrentReservedBytes = 11;  // of 37; a legacy file has the last 26
    std::array<char, 37> reserved{};
    uint32_t setId = 0;
    char role = 0;  // 't' transmitting, 'r' receiving; ' ' set by the caller for "no antenna"
    uint32_t firstCount = 0;
    uint32_t secondCount = 0;  // entries: firstCount * secondCount (32-bit product)
    std::vector<double> gainFactor;
    std::vector<double> inputPower;  // role 't' only
    std::vector<double> frequency;
    std::vector<double> rxPowerFactor;  // role 'r' only
    std::vector<double> levelDb;        // 0 per entry unless version 2
    std::vector<double> scale;          // 1 per entry unless version 2
    PhaseRefPoint phaseReference;
};

// Reads the whole antenna file from offset 0. Entries are read only as far as the data goes (an
// entry the file cuts short is dropped), so every list of the role has the same length, at
// most firstCount * secondCount. A role other than 't' or 'r' reads nothing after secondCount
// and sizes gainFactor, frequency, levelDb and scale to that many zero entries, but never to
// more than the rest of the data could hold at the smallest entry size (24 bytes).
BinaryStream& operator>>(BinaryStream& stream, AntennaData& antenna);

}  // namespace tarvix::binary
