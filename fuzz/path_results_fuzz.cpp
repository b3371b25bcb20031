// Path results and time series headers and every path list reader on arbitrary bytes. The first
// byte picks plain or gzip storage and the element pair and instance to query; the rest is the
// file.
#include <cstdint>
#include <string>
#include <vector>

#include "writer/ByteWriter.h"
#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/PathResults.h>
#include <rayfold/binary/TimeSeriesPathsHeader.h>

using namespace tarvix;

namespace {

// Enough points to cross several lists without letting one input run for long.
constexpr size_t kMaxPointsQueried = 16;
// The channel matrix is decoded the same way at any size, but a claimed 7 x 28,225 elements is
// summed and scaled element by element for each point: under the fuzzer's instrumentation up to
// a second per input, in one loop. Here the matrix is asked for up to this size only.
constexpr uint64_t kMaxMatrixPairs = 4096;

bool matrixIsWorthDecoding(const binary::PathListBlock& block) {
    return uint64_t{block.txElementCount()} * block.rxElementCount() <= kMaxMatrixPairs;
}

void queryPoints(binary::BinaryStream& stream, const binary::PathResultsHeader& header,
                 uint8_t selector) {
    const auto pick = [](uint16_t count, unsigned bits) {
        return count == 0 ? uint16_t{0} : static_cast<uint16_t>(bits % count);
    };
    const uint16_t t = pick(header.txElementCount, selector >> 1);
    const uint16_t r = pick(header.rxElementCount, selector >> 3);
    const uint16_t i = pick(header.instanceCount, selector >> 5);
    const binary::PathTypeFilter filters[] = {{}, {6, 1}, {7}, {16}};
    binary::PathListBlock block;
    binary::ResultRows rows;
    const size_t points = std::min(header.pointOffsets.size(), kMaxPointsQueried);
    for (size_t k = 0; k < points; ++k) {
        const uint64_t offset = header.pointOffsets[k];
        const auto& filter = filters[k % 4];
        binary::readCirRows(header, stream, offset, t, r, i, filter, rows);
        binary::readAngleRows(header, stream, offset, t, r, i, filter, rows);
        if (!block.loadedFrom(offset)) {
            block.load(stream, header, offset);
        }
        if (matrixIsWorthDecoding(block)) {
            binary::decodeChannelMatrix(block, header.inputPowerTable, i, filter, rows);
        }
        binary::decodeAngleBins(block, t, r, i, filter, (selector & 1) != 0, rows);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t selector = data[0];
    const std::vector<uint8_t> bytes(data + 1, data + size);
    const std::vector<uint8_t> stored = (selector & 0x80) != 0 ? writer::gzipBytes(bytes) : bytes;

    binary::BinaryStream stream;
    stream.openMemory(stored);
    if (!stream.isOpen()) {
        return 0;
    }
    binary::readTimeSeriesPathsHeader(stream);
    binary::PathResultsHeader header = binary::readPathResultsHeader(stream);
    header.inputPowerTable[0] = 4.0;
    queryPoints(stream, header, selector);
    return 0;
}
