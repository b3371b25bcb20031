#pragma once

#include <cstdint>
#include <string>

namespace tarvix::binary {

class BinaryStream;

// Kind codes of the simulator's binary result files.
enum FileKind : int32_t {
    PointToSetPathResults = 1,
    StationaryLocationsKind = 2,
    TimeSeriesPathResults = 3,
    TimeSeriesLocationsKind = 4,
    IndexKind = 5,
    AntennaKind = 6,
    InstancesKind = 7,
    MonostaticPathResults = 8,
    ManyToPointPathResults = 9,
};

// The kinds of path results a pair can have, by their FileKind codes; Unknown before the build
// has found one.
enum class PathKind : int32_t {
    Unknown = 0,
    PointToSet = PointToSetPathResults,
    TimeSeries = TimeSeriesPathResults,
    Monostatic = MonostaticPathResults,
    ManyToPoint = ManyToPointPathResults,
};

// The path kind of a FileKind code; Unknown for a code that is not a kind of path results.
PathKind pathKindOf(int32_t code);

// Name of a kind code as the current layout stores it; "UNKNOWN FORMAT" for other codes.
std::string kindName(int32_t code);
std::string kindName(PathKind kind);

// Name of a file type of the alternative "!tarvixfdtd" tag; "UnknownFileType" for other codes.
std::string fieldFileTypeName(uint32_t code);

// Kind name and format version with which every file object begins.
struct BinaryFileHeader {
    std::string kindName;
    int32_t version = 0;
};

// Reads a current-layout preamble ("!tarvixio" or "!tarvixfdtd" tag). Returns false when none is
// recognised; the caller then rereads the file as legacy (readLegacyPreamble).
bool readHeaderPreamble(BinaryFileHeader& header, BinaryStream& stream);

// Legacy fallback: from offset 0, a 16-bit kind code and a 16-bit version. Returns the code.
uint16_t readLegacyPreamble(BinaryFileHeader& header, BinaryStream& stream);

// The preamble in either layout: true for the current layout, false after the legacy fallback.
bool readFileHeader(BinaryFileHeader& header, BinaryStream& stream);

// The legacy kind name of path results files: the kind name right-padded with blanks or cut to
// 21 characters.
std::string legacyPathKindName(int32_t code);

}  // namespace tarvix::binary
