#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <rayfold/binary/PointOffsets.h>
#include <rayfold/binary/ResultRows.h>

namespace tarvix::binary {

class BinaryStream;

// Path type codes: the low 4 bits of a path identifier. AnyPath is the filter wildcard and never
// a path's own type.
enum PathType : int32_t {
    SpecularPath = 1,
    AggregatePOPath = 2,
    DisplayPath = 3,
    DiffuseScatteringPath = 4,
    TimeBinPath = 5,
    ArrivalAngleBinPath = 6,
    DepartureAngleBinPath = 7,
    AnyPath = 16,
};

inline int32_t pathTypeOf(uint32_t pathId) {
    return static_cast<int32_t>(pathId & 0xFu);
}

// Path type codes a query accepts, in order; empty accepts every path.
using PathTypeFilter = std::vector<int32_t>;

bool acceptsPathType(uint32_t pathId, const PathTypeFilter& filter);

// The header of a path results file (kinds 1, 8 and 9). Owned by its reader; does not own the
// stream it was read from.
struct PathResultsHeader {
    std::string kindName;  // legacy files: the kind's name padded or cut to 21 characters
    int32_t version = 0;
    uint16_t ident1 = 0;
    uint32_t ident2 = 0;
    uint16_t ident3 = 0;
    uint32_t firstPoint = 0;
    uint32_t lastPoint = 0;  // inclusive
    uint16_t txElementCount = 0;
    uint16_t rxElementCount = 0;
    uint16_t instanceCount = 0;
    // Absolute offset of the path list of point firstPoint + k. Holds only the entries the file
    // actually contains, so it can be shorter than pointCount().
    PointOffsets pointOffsets;
    uint64_t trailer = 0;
    // Input power (W) per instance; empty after reading, filled by the query layer. Only the
    // channel matrix uses it.
    std::map<uint16_t, double> inputPowerTable;
    // The file ended before the end of the header (fixed fields, point offsets or trailer).
    bool truncated = false;
    // Size of the uncompressed data the header was read from.
    uint64_t dataEnd = 0;
    // Positions in pointOffsets in ascending order of offset (stable): where each list's room
    // ends. Empty when the offsets ascend already, as in every file the simulator writes.
    std::vector<uint32_t> offsetOrder;

    // lastPoint - firstPoint + 1 in 32-bit unsigned arithmetic (wraps when lastPoint is below
    // firstPoint).
    uint32_t pointCount() const { return lastPoint - firstPoint + 1u; }
    // Bytes of one element block: four angles and a (power, phase, time) triple per instance.
    uint64_t elementBlockBytes() const { return 32u + 24u * uint64_t{instanceCount}; }
    // Bytes of one path record: pathId, sourceId and nTx x nRx element blocks.
    uint64_t recordBytes() const {
        return 8u + uint64_t{txElementCount} * rxElementCount * elementBlockBytes();
    }
    // A point's path list (4 + count x recordBytes() bytes from its offset) must end at or
    // before the smallest point offset greater than its own, and at or before dataEnd: a count
    // or element count that says more would decode the next point's data. listRoom gives the
    // bytes from offset to that end (0 when offset lies beyond dataEnd), listFits whether a list
    // of `count` records fits them, and pathListOverrun the reason when it does not, e.g. "path
    // list of point 12 runs into point 13".
    uint64_t listRoom(uint64_t offset) const;
    bool listFits(uint64_t room, uint32_t count) const;
    std::string pathListOverrun(uint64_t offset) const;
};

// Reads the header from offset 0, in the current or the legacy form (announced with "Legacy
// paths file..." to the stream's diagnostics). Never fails; see `truncated`. Point offsets are read
// only as far as the file goes, whatever lastPoint and firstPoint claim; dataEnd and offsetOrder
// are set from them.
PathResultsHeader readPathResultsHeader(BinaryStream& stream);

// One CIR row: power (W), phase (rad), time of arrival (s). Identifiers are the exact u32
// values as doubles.
struct CirRow {
    static constexpr uint32_t width = 5;
    double pathId = 0;
    double sourceId = 0;
    double power = 0;
    double phase = 0;
    double timeOfArrival = 0;
};

// One angle row: angles of arrival and departure (rad) and power (W).
struct AngleRow {
    static constexpr uint32_t width = 7;
    double pathId = 0;
    double sourceId = 0;
    double aoaPhi = 0;
    double aoaTheta = 0;
    double aodPhi = 0;
    double aodTheta = 0;
    double power = 0;
};

// Rows of ResultRows read back as structs (rows of width CirRow::width / AngleRow::width).
CirRow cirRowAt(const ResultRows& rows, size_t i);
AngleRow angleRowAt(const ResultRows& rows, size_t i);

// The path list of one receiver point held in memory: the u32 path count and the records, read
// with one seek and as few reads as the size allows, then decoded without touching the stream.
//
// Loading reads only as far as the data goes: a count that the file cannot hold fails without
// allocating for it. The decoders take any element pair and instance of the loaded list, so a
// caller that asks several queries of one point (every element pair and instance, CIR then
// angles) should keep the block and reload only when the offset changes:
//
//     if (!block.loadedFrom(offset)) block.load(stream, header, offset);
//     if (!block.complete() || !decodeCirRows(block, t, r, i, filter, rows)) fail;
//
// One block per stream: the block remembers the geometry of the header it was loaded with, not
// the stream. Visiting points in ascending offset order moves every stream forward only, which
// keeps gzip-compressed files from being decompressed again from their start.
class PathListBlock {
  public:
    // Seeks to offset and reads the path count and all records. False (and an empty block, with
    // failure() saying why) when the list does not fit its room (see listRoom), or the stream
    // fails inside it.
    bool load(BinaryStream& stream, const PathResultsHeader& header, uint64_t offset);

    // The last load() was from offset, whether or not it succeeded.
    bool loadedFrom(uint64_t offset) const { return attempted_ && offset_ == offset; }
    // The last load() succeeded.
    bool complete() const { return complete_; }
    // Why the last load() failed, in plain words; empty after a success.
    const std::string& failure() const { return failure_; }

    uint32_t pathCount() const { return pathCount_; }
    uint16_t txElementCount() const { return txElementCount_; }
    uint16_t rxElementCount() const { return rxElementCount_; }
    uint16_t instanceCount() const { return instanceCount_; }

    uint32_t pathId(size_t path) const;
    uint32_t sourceId(size_t path) const;
    // The four angles of element pair (t, r): aoaPhi, aoaTheta, aodPhi, aodTheta (rad).
    void angles(size_t path, uint16_t t, uint16_t r, double out[4]) const;
    // Power (W), phase (rad) and time of arrival (s) of (t, r, i).
    void triple(size_t path, uint16_t t, uint16_t r, uint16_t i, double out[3]) const;

  private:
    size_t blockStart(size_t path, uint16_t t, uint16_t r) const;
    double realAt(size_t byteOffset) const;
    uint32_t wordAt(size_t byteOffset) const;

    std::vector<uint8_t> records_;
    std::string failure_;
    uint64_t offset_ = 0;
    bool attempted_ = false;
    bool complete_ = false;
    uint32_t pathCount_ = 0;
    uint16_t txElementCount_ = 0;
    uint16_t rxElementCount_ = 0;
    uint16_t instanceCount_ = 0;
    size_t recordBytes_ = 0;
    size_t elementBlockBytes_ = 0;
};

// The most element pairs taken from a header whose point list holds no record: only records
// prove the counts (each is larger than the channel matrix), and a damaged header can claim
// billions. The channel matrix of such a list is 16 MB of values at most.
inline constexpr uint64_t kMaxUnprovenElementPairs = 1u << 20;

// Decoders over a loaded block. Each replaces rows and returns false, with rows empty, when the
// block is not complete or an index is out of range (t < nTx, r < nRx, i < nInst).

// One CirRow per accepted path, in file order.
bool decodeCirRows(const PathListBlock& block, uint16_t t, uint16_t r, uint16_t i,
                   const PathTypeFilter& filter, ResultRows& rows);
// One AngleRow per accepted path, in file order.
bool decodeAngleRows(const PathListBlock& block, uint16_t t, uint16_t r, uint16_t i,
                     const PathTypeFilter& filter, ResultRows& rows);
// nTx rows of 2 x nRx values: the conjugate of the coherent sum of the accepted paths of
// instance i per element pair (real at 2r, imaginary at 2r + 1), divided by the square root of
// the instance's input power (1 W when the table has none). An empty list whose header claims
// more than 2^20 element pairs fails instead of building a matrix the data does not support.
bool decodeChannelMatrix(const PathListBlock& block, const std::map<uint16_t, double>& inputPower,
                         uint16_t i, const PathTypeFilter& filter, ResultRows& rows);
// Coherent sums of the accepted paths grouped by one angle at 1e-7 rad resolution, one AngleRow
// per bin in ascending key order. The angle is aoa (filter starting with ArrivalAngleBinPath) or
// aod (any other filter), phi when usePhi, else theta.
bool decodeAngleBins(const PathListBlock& block, uint16_t t, uint16_t r, uint16_t i,
                     const PathTypeFilter& filter, bool usePhi, ResultRows& rows);

// The readers on a stream: load the point's list at offset (an entry of header.pointOffsets)
// and decode it. They read the list anew on every call; callers asking several queries of one
// point keep a PathListBlock instead.
bool readCirRows(const PathResultsHeader& header, BinaryStream& stream, uint64_t offset, uint16_t t,
                 uint16_t r, uint16_t i, const PathTypeFilter& filter, ResultRows& rows);
bool readAngleRows(const PathResultsHeader& header, BinaryStream& stream, uint64_t offset,
                   uint16_t t, uint16_t r, uint16_t i, const PathTypeFilter& filter,
                   ResultRows& rows);
bool readChannelMatrix(const PathResultsHeader& header, BinaryStream& stream, uint64_t offset,
                       uint16_t i, const PathTypeFilter& filter, ResultRows& rows);
bool readAngleBins(const PathResultsHeader& header, BinaryStream& stream, uint64_t offset,
                   uint16_t t, uint16_t r, uint16_t i, const PathTypeFilter& filter, bool usePhi,
                   ResultRows& rows);

}  // namespace tarvix::binary
