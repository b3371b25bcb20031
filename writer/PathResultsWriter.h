#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "writer/ByteWriter.h"
#include "writer/Preamble.h"

namespace tarvix::writer {

// Received power (W), phase (rad) and time of arrival (s) of one instance.
struct PathInstanceValues {
    double power = 0;
    double phase = 0;
    double timeOfArrival = 0;
};

// One transmitter/receiver element pair of a path: its angles (rad) and its instances.
struct PathElementValues {
    double aoaPhi = 0;
    double aoaTheta = 0;
    double aodPhi = 0;
    double aodTheta = 0;
    std::vector<PathInstanceValues> instances;  // missing instances are written as zeros
};

struct PathDescription {
    uint32_t pathId = 0;
    uint32_t sourceId = 0;
    // Index t * rxElementCount + r; missing pairs are written as zeros.
    std::vector<PathElementValues> elements;
};

// A path results file (kinds 1, 8, 9). The point offsets are computed: one per entry of
// `points`, whatever the point range says.
struct PathResultsDescription {
    PreambleForm form = PreambleForm::Current;
    uint16_t kindCode = 1;
    uint16_t version = 1;
    uint16_t ident1 = 0;
    uint32_t ident2 = 0;
    uint16_t ident3 = 0;
    uint32_t firstPoint = 0;
    std::optional<uint32_t> lastPoint;  // default: firstPoint + points.size() - 1
    uint16_t txElementCount = 1;
    uint16_t rxElementCount = 1;
    uint16_t instanceCount = 1;
    uint8_t reservedByte = 0;  // value of each reserved byte
    uint64_t trailer = 0;
    std::vector<std::vector<PathDescription>> points;
};

std::vector<uint8_t> pathResultsBytes(const PathResultsDescription& file);

// A time series path results header (kind 3); nothing follows it.
struct TimeSeriesPathsDescription {
    PreambleForm form = PreambleForm::Current;
    uint16_t kindCode = 3;
    uint16_t version = 1;
    std::array<uint16_t, 2> leadingWords{};
    uint32_t firstLong = 0;
    uint32_t secondLong = 0;
    std::optional<uint32_t> offsetCount;  // default: pointOffsets.size()
    std::array<uint16_t, 3> countWords{};
    uint8_t reservedByte = 0;
    std::vector<uint64_t> pointOffsets;
    uint64_t trailer = 0;
};

std::vector<uint8_t> timeSeriesPathsBytes(const TimeSeriesPathsDescription& file);

}  // namespace tarvix::writer
