/*
 * Reads the preamble of a binary file and translates kind codes into names. readFileHeader tries
 * the current layout first, recognised by one of two text tags, and on failure rewinds and takes
 * the first two 16-bit words as a legacy code and version. Its result tells the caller which
 * layout the bytes after the preamble follow. The name functions work without a stream and answer
 * unknown codes with a fixed text.
 */
#include <rayfold/binary/BinaryFileHeader.h>

#include <array>
#include <cstring>

#include <rayfold/binary/BinaryStream.h>

namespace tarvix::binary {

namespace {
constexpr char kNameTag[] = "!tarvixio";
constexpr char kCodeTag[] = "!tarvixfdtd";
// Both lengths leave out the terminating NUL, which is not compared.
constexpr size_t kNameTagLength = 9;
constexpr size_t kCodeTagLength = 11;
constexpr size_t kLegacyPathNameWidth = 21;

// The position in the list is the code, from 0 for MeshData to 25 for MaterialData, so names must
// not be reordered or removed.
constexpr std::array<const char*, 26> kFieldFileTypeNames = {
    "MeshData",
    "FarZoneFields",
    "CircuitComponentValues",
    "PlaneWaveFields",
    "RadiatedPower",
    "DissipatedPower",
    "SARStatistics",
    "StaticFields",
    "WaveguideData",
    "TemperatureRiseData",
    "NearZoneFields",
    "SteadyStateFields",
    "TransientFields",
    "SurfaceCurrents",
    "PortData",
    "SParameters",
    "PointSensorData",
    "SurfaceSensorData",
    "SolidSensorData",
    "PowerFlowData",
    "ImpedanceData",
    "EnergyDensityData",
    "PeakSARData",
    "AveragedSARData",
    "ThermalDoseData",
    "MaterialData",
};
}  // namespace

std::string kindName(int32_t code) {
    switch (code) {
        case 1:
            return "PointToSetPathResults";
        case 2:
            return "StationaryLocations";
        case 3:
            return "TimeSeriesPathResults";
        case 4:
            return "TimeSeriesLocations";
        case 5:
            return "Index";
        case 6:
            return "Antenna";
        case 7:
            return "Instances";
        case 8:
            return "MonostaticPathResults";
        case 9:
            return "ManyToPointPathResults";
        default:
            return "UNKNOWN FORMAT";
    }
}

std::string kindName(PathKind kind) {
    return kindName(static_cast<int32_t>(kind));
}

// Codes of other file kinds also give Unknown, for example 2, the stationary locations.
PathKind pathKindOf(int32_t code) {
    switch (code) {
        case PointToSetPathResults:
        case TimeSeriesPathResults:
        case MonostaticPathResults:
        case ManyToPointPathResults:
            return static_cast<PathKind>(code);
        default:
            return PathKind::Unknown;
    }
}

std::string fieldFileTypeName(uint32_t code) {
    return code < kFieldFileTypeNames.size() ? kFieldFileTypeNames[code] : "UnknownFileType";
}

bool readHeaderPreamble(BinaryFileHeader& header, BinaryStream& stream) {
    // Zero-filled so that bytes a short file could not supply do not match a tag.
    char tag[kCodeTagLength] = {};
    for (size_t i = 0; i < kNameTagLength; ++i) {
        stream.read(&tag[i], 1, 1);
    }
    bool nameTag = std::memcmp(tag, kNameTag, kNameTagLength) == 0;
    // The tags differ in length, so nine bytes are tested first and two more are read only if the
    // shorter tag fails: "!tarvixfd" and then "td".
    if (!nameTag) {
        stream.read(&tag[9], 1, 1);
        stream.read(&tag[10], 1, 1);
        if (std::memcmp(tag, kCodeTag, kCodeTagLength) != 0) {
            return false;
        }
    }
    char letter = 0;
    stream.read(&letter, 1, 1);
    if (letter != 'L') {
        return false;
    }
    if (nameTag) {
        header.kindName.clear();
        uint16_t length = 0;
        stream.readValue(length);
        if (length == 0) {
            return false;
        }
        for (uint16_t i = 0; i < length; ++i) {
            char byte = 0;
            // A name cut off by the end of the file keeps the characters read so far and the
            // preamble still counts as recognised.
            if (stream.read(&byte, 1, 1) != 1) {
                break;
            }
            header.kindName.push_back(byte);
        }
    } else {
        uint16_t code = 0;
        stream.readValue(code);
        header.kindName = fieldFileTypeName(code);
    }
    uint16_t version = 0;
    // If the version cannot be read, the value the header already had is kept, such as the 2 an
    // AntennaData starts with.
    if (stream.readValue(version)) {
        header.version = version;
    }
    return true;
}

uint16_t readLegacyPreamble(BinaryFileHeader& header, BinaryStream& stream) {
    // The failed tag test has already consumed bytes, and the legacy code begins at the very first
    // one.
    stream.seek(0, BinaryStream::FromStart);
    // A short legacy file may have cut the tag test short; that is not a truncation of its own.
    stream.clearShortRead();
    uint16_t code = 0;
    uint16_t version = 0;
    stream.readValue(code);
    if (stream.readValue(version)) {
        header.version = version;
    }
    header.kindName = kindName(code);
    return code;
}

bool readFileHeader(BinaryFileHeader& header, BinaryStream& stream) {
    if (readHeaderPreamble(header, stream)) {
        return true;
    }
    readLegacyPreamble(header, stream);
    return false;
}

std::string legacyPathKindName(int32_t code) {
    std::string name = kindName(code);
    // "PointToSetPathResults" fits exactly, "ManyToPointPathResults" has 22 characters and loses
    // its last s, and "Index" gets 16 blanks.
    name.resize(kLegacyPathNameWidth, ' ');
    return name;
}

}  // namespace tarvix::binary
