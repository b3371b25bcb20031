#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvix::binary {

class BinaryStream;

// The header of a time series path results file (kind 3). Read so that the file is known to be
// readable; nothing is computed from its fields.
struct TimeSeriesPathsHeader {
    std::string kindName;  // legacy files: the kind's name padded or cut to 21 characters
    int32_t version = 0;
    std::array<uint16_t, 2> leadingWords{};
    uint32_t firstLong = 0;
    uint32_t secondLong = 0;
    uint32_t offsetCount = 0;
    std::array<uint16_t, 3> countWords{};
    // Holds only the entries the file actually contains, so it can be shorter than offsetCount.
    std::vector<uint64_t> pointOffsets;
    uint64_t trailer = 0;
    // The file ended before the end of the header.
    bool truncated = false;
};

// Reads the header from offset 0, in the current or the legacy form (announced with "Legacy time
// series paths file..." to the stream's diagnostics). Never fails; see `truncated`.
TimeSeriesPathsHeader readTimeSeriesPathsHeader(BinaryStream& stream);

}  // namespace tarvix::binary
