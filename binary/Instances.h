#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <rayfold/binary/BinaryFileHeader.h>

namespace tarvix::binary {

class BinaryStream;

// One simulation instance: the atmospheric conditions and three tables kept with it.
struct InstanceRecord {
    uint32_t doublePairCount = 0;
    double temperature = 0.0;  // degrees Celsius
    double pressure = 0.0;     // hectopascals
    double humidity = 0.0;     // relative, percent
    std::vector<double> doublePairsB;
    std::vector<double> doublePairsA;
    uint32_t integerPairCount = 0;
    uint32_t tripleCount = 0;
    std::vector<uint32_t> integerPairsA;
    std::vector<uint32_t> integerPairsB;
    std::vector<uint32_t> triplesA;
    std::vector<uint32_t> triplesB;
    std::vector<double> triplesC;
};

// The instances file; a record's position in `instances` is its instance index.
struct Instances {
    Instances() { reserved.fill('x'); }

    BinaryFileHeader header{"Instances", 1};
    static constexpr size_t kCurrentReservedBytes = 9;  // of 37; a legacy file has the last 28
    std::array<char, 37> reserved{};
    std::vector<InstanceRecord> instances;
};

// Reads the whole file from offset 0. Records and tables are read only as far as the data goes;
// a record the file cuts short is dropped. The caller tells a cut file by stream.shortRead().
BinaryStream& operator>>(BinaryStream& stream, Instances& set);

}  // namespace tarvix::binary
