#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/GeoPoint.h>

namespace tarvix::binary {

class BinaryStream;

struct LocationFileEntry {
    std::string fileName;  // relative to the index directory
    int32_t txSetId = 0;
    int32_t rxSetId = 0;
    int32_t locationSetId = 0;  // the set whose points the file holds
    int32_t auxInt1 = 0;
    int32_t auxInt2 = 0;
    double auxReal1 = 0.0;
    double auxReal2 = 0.0;
    char typeChar = 0;  // 's' stationary, 't' time series
};

struct PathFileEntry {
    std::string fileName;  // relative to the index directory
    int32_t txSetId = 0;
    int32_t rxSetId = 0;
    int32_t singlePointIndex = 0;  // point of the single-point side of the pair
    int32_t auxInt1 = 0;
    int32_t auxInt2 = 0;
    int32_t kind = 0;   // FileKind of the path results file
    char typeChar = 0;  // 's' stationary, 't' time series, 'm' like 't'
};

// Whether a reader takes a path entry of this type (s, t or m); the build passes over others.
inline bool isReadPathType(char typeChar) {
    return typeChar == 's' || typeChar == 't' || typeChar == 'm';
}

struct AntennaFileEntry {
    std::string fileName;  // relative to the index directory
    std::string auxName;   // from format version 2
    uint32_t auxWord = 0;  // from format version 2
};

// The binary index file (*.bin.idx) of a result set.
struct BinaryIndex {
    BinaryFileHeader header{"Index", 2};
    uint16_t reserved = 0;
    std::array<char, 26> legacyFiller = filledWithX<26>();
    std::array<char, 11> filler = filledWithX<11>();
    std::vector<LocationFileEntry> locationFiles;
    std::vector<PathFileEntry> pathFiles;
    std::vector<std::string> instanceFiles;
    std::vector<AntennaFileEntry> antennaFiles;
    LatLonPoint origin;  // centre of the local frame

    template <size_t N>
    static std::array<char, N> filledWithX() {
        std::array<char, N> bytes;
        bytes.fill('x');
        return bytes;
    }
};

// Reads the whole index: preamble (current or legacy), fixed fields and the four lists. Lists and
// names are read only as far as the data goes; nothing is reported. False when the data ends
// before everything its counts and lengths declare (an empty file, a directory, a cut copy):
// stream.failureReason() then says why.
bool readBinaryIndex(BinaryStream& stream, BinaryIndex& index);

}  // namespace tarvix::binary
