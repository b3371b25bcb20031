/*
 * Turns the bytes of a path results file into rows of doubles. The header comes first: it gives
 * the record geometry and the offset of each point's list, and PathListBlock::load uses both to
 * check that a list fits before copying its records into memory. The decoders work on that copy
 * alone and reset their rows before checking the indices, so a failed query leaves no stale
 * values. The read functions at the end join load and decode over a block of their own, while a
 * caller that keeps a block can decode it repeatedly.
 */
#include <rayfold/binary/PathResults.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <numeric>

#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/BoundedRead.h>
#include <rayfold/binary/PathFilePreamble.h>

namespace tarvix::binary {

namespace {

// sqrt(P) e^(i phase) of a (power, phase, time) triple.
std::complex<double> amplitudeOf(const double values[3]) {
    const double magnitude = std::sqrt(values[0]);
    return {magnitude * std::cos(values[1]), magnitude * std::sin(values[1])};
}

// Largest single read the stream accepts.
constexpr uint64_t kMaxReadBytes = 1u << 30;
constexpr double kBinScale = 1e7;

// Appends `length` bytes from the stream to bytes; false when the data ends first. Nothing is
// allocated for a length the data cannot hold.
bool readExactly(BinaryStream& stream, uint64_t length, std::vector<uint8_t>& bytes) {
    if (*stream.remainingBytes() < length) {
        return false;
    }
    // Lists above 2^30 bytes are read in pieces: 2.5 GiB takes two reads of 2^30 bytes and one of
    // 2^29.
    uint64_t left = length;
    while (left > 0) {
        const size_t chunk = static_cast<size_t>(std::min(left, kMaxReadBytes));
        const size_t before = bytes.size();
        bytes.resize(before + chunk);
        if (stream.read(bytes.data() + before, 1, chunk) != static_cast<int32_t>(chunk)) {
            // Drops everything in bytes, including what was there before the call, so callers
            // should pass an empty vector, as PathListBlock::load does.
            bytes.clear();
            return false;
        }
        left -= chunk;
    }
    return true;
}

bool indicesValid(const PathListBlock& block, uint16_t t, uint16_t r, uint16_t i) {
    // complete() has to be part of the test: load() sets the counts before it reads, so a failed
    // block still carries the header's counts while holding no records.
    return block.complete() && t < block.txElementCount() && r < block.rxElementCount() &&
           i < block.instanceCount();
}

// Truncation toward zero, with the result the common hardware conversion gives (the lowest
// 64-bit value) where the value has no 64-bit form, instead of undefined behaviour.
int64_t truncateToInt64(double value) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    // Written as a negated range test so that NaN, which fails both comparisons, also takes this
    // branch.
    if (!(value > -kLimit && value < kLimit)) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

// A list that fits its room but still cannot be read: the stream failed.
std::string unreadable(const BinaryStream& stream) {
    return stream.failureReason().empty() ? "path list cannot be read" : stream.failureReason();
}

uint32_t binKey(double angle) {
    // Adding 0.5 before truncating rounds a positive angle to the nearest step: 1.23456789 rad
    // gives 12345678.9 + 0.5, hence key 12345679.
    return static_cast<uint32_t>(static_cast<uint64_t>(truncateToInt64(angle * kBinScale + 0.5)));
}

}  // namespace

bool acceptsPathType(uint32_t pathId, const PathTypeFilter& filter) {
    if (filter.empty()) {
        return true;
    }
    // Only the low 4 bits count: identifier 0x25 has type 5, so the filters {5} and {16} accept it
    // and {1} does not.
    const int32_t type = pathTypeOf(pathId);
    return std::any_of(filter.begin(), filter.end(),
                       [type](int32_t code) { return code == AnyPath || code == type; });
}

PathResultsHeader readPathResultsHeader(BinaryStream& stream) {
    PathResultsHeader header;
    BinaryFileHeader common;
    const size_t reservedBytes = readPathFilePreamble(common, stream, "Legacy paths file...");
    header.kindName = common.kindName;
    header.version = common.version;
    stream.readValue(header.ident1);
    stream.readValue(header.ident2);
    stream.readValue(header.ident3);
    stream.readValue(header.firstPoint);
    stream.readValue(header.lastPoint);
    stream.readValue(header.txElementCount);
    stream.readValue(header.rxElementCount);
    stream.readValue(header.instanceCount);
    // The preamble form decides how many reserved bytes follow; skipping a fixed number would
    // misalign the point offsets of the other form.
    stream.skip(static_cast<int64_t>(reservedBytes));
    readBoundedValues(stream, header.pointCount(), header.pointOffsets);
    stream.readValue(header.trailer);
    // Asked after the trailer, the last field, so that a short read anywhere in the header is
    // noticed.
    header.truncated = stream.shortRead();
    header.dataEnd = stream.dataSize();
    // Written files list their points in order; only others need the order spelt out.
    if (!header.pointOffsets.ascending()) {
        // Positions are sorted instead of the offsets themselves, because position k must go on
        // meaning point firstPoint + k. Offsets {500, 100, 300} give the order {1, 2, 0}.
        header.offsetOrder.resize(header.pointOffsets.size());
        std::iota(header.offsetOrder.begin(), header.offsetOrder.end(), 0u);
        std::stable_sort(header.offsetOrder.begin(), header.offsetOrder.end(),
                         [&](uint32_t a, uint32_t b) {
                             return header.pointOffsets[a] < header.pointOffsets[b];
                         });
    }
    return header;
}

namespace {

// Position in pointOffsets of the k-th smallest offset.
size_t orderedPosition(const PathResultsHeader& header, size_t k) {
    // An empty offsetOrder stands for the identity order.
    return header.offsetOrder.empty() ? k : header.offsetOrder[k];
}

// The first k whose offset is greater than offset (orEqual: not less than offset).
size_t firstOrderedAfter(const PathResultsHeader& header, uint64_t offset, bool orEqual) {
    // Binary search over the offsets in ascending order. For offsets 100, 300, 300, 500 and offset
    // 300, the result is 3 without orEqual and 1 with it; a result equal to the number of offsets
    // means there is no such entry.
    size_t low = 0;
    size_t high = header.pointOffsets.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const uint64_t value = header.pointOffsets[orderedPosition(header, middle)];
        if (value < offset || (!orEqual && value == offset)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

}  // namespace

uint64_t PathResultsHeader::listRoom(uint64_t offset) const {
    // The search is for a strictly greater offset, so that points sharing one offset do not reduce
    // each other's room to nothing.
    const size_t next = firstOrderedAfter(*this, offset, false);
    const uint64_t end = next == pointOffsets.size()
                             ? dataEnd
                             : std::min(dataEnd, pointOffsets[orderedPosition(*this, next)]);
    // The comparison keeps the unsigned subtraction from wrapping to a huge room when offset lies
    // beyond the end.
    return offset <= end ? end - offset : 0;
}

bool PathResultsHeader::listFits(uint64_t room, uint32_t count) const {
    // The 4 bytes are the path count, tested first so that room - 4 cannot wrap. Dividing the room
    // avoids a product of untrusted counts. With one element pair and one instance a record is 8 +
    // 56 = 64 bytes, so a room of 200 holds 196 / 64 = 3 records and a count of 4 is refused.
    return room >= 4 && count <= (room - 4) / std::max<uint64_t>(recordBytes(), 1);
}

std::string PathResultsHeader::pathListOverrun(uint64_t offset) const {
    const size_t count = pointOffsets.size();
    // Finds the point that owns the offset, if there is one. Where several points share it, the
    // stable order makes this the first of them in the file.
    const size_t own = firstOrderedAfter(*this, offset, true);
    const size_t ownPosition = own < count ? orderedPosition(*this, own) : 0;
    const std::string list = own < count && pointOffsets[ownPosition] == offset
                                 ? "path list of point " + std::to_string(firstPoint + ownPosition)
                                 : "path list at offset " + std::to_string(offset);
    const size_t next = firstOrderedAfter(*this, offset, false);
    // The next point is blamed only if it starts inside the data. With offsets 100 and 300 and
    // data ending at 250, the list at 100 is said to run past the end.
    if (next < count && pointOffsets[orderedPosition(*this, next)] < dataEnd) {
        return list + " runs into point " +
               std::to_string(firstPoint + orderedPosition(*this, next));
    }
    return list + " runs past the end of the data";
}

CirRow cirRowAt(const ResultRows& rows, size_t i) {
    const double* v = rows.row(i);
    return CirRow{v[0], v[1], v[2], v[3], v[4]};
}

AngleRow angleRowAt(const ResultRows& rows, size_t i) {
    const double* v = rows.row(i);
    return AngleRow{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
}

bool PathListBlock::load(BinaryStream& stream, const PathResultsHeader& header, uint64_t offset) {
    records_.clear();
    // Recorded before anything can fail, so that loadedFrom() also holds after a failed load and a
    // caller need not try the same bad list again.
    offset_ = offset;
    attempted_ = true;
    complete_ = false;
    pathCount_ = 0;
    // The geometry is copied so that decoding needs neither the header nor the stream. It must
    // match the header whose records are loaded, or blockStart() would address the wrong bytes.
    txElementCount_ = header.txElementCount;
    rxElementCount_ = header.rxElementCount;
    instanceCount_ = header.instanceCount;
    recordBytes_ = static_cast<size_t>(header.recordBytes());
    elementBlockBytes_ = static_cast<size_t>(header.elementBlockBytes());

    failure_.clear();
    const uint64_t room = header.listRoom(offset);
    // A count of 0 asks only whether the 4-byte path count itself fits; the records are checked
    // once the count is known.
    if (!header.listFits(room, 0)) {
        failure_ = header.pathListOverrun(offset);
        return false;
    }
    stream.seek(static_cast<int64_t>(offset), BinaryStream::FromStart);
    uint32_t count = 0;
    if (!stream.readValue(count)) {
        failure_ = unreadable(stream);
        return false;
    }
    // Has to precede readExactly, which would otherwise take the records of the next point for
    // part of this list.
    if (!header.listFits(room, count)) {
        failure_ = header.pathListOverrun(offset);
        return false;
    }
    if (!readExactly(stream, header.recordBytes() * count, records_)) {
        failure_ = unreadable(stream);
        return false;
    }
    // Set only once all records are in memory, so a failed block reports no paths.
    pathCount_ = count;
    complete_ = true;
    return true;
}

uint32_t PathListBlock::wordAt(size_t byteOffset) const {
    uint32_t value;
    // Copies the bytes because records_ is a plain byte buffer. The offset is not checked here:
    // callers must keep path below pathCount() and the element and instance indices in range.
    std::memcpy(&value, records_.data() + byteOffset, sizeof value);
    return value;
}

double PathListBlock::realAt(size_t byteOffset) const {
    double value;
    std::memcpy(&value, records_.data() + byteOffset, sizeof value);
    return value;
}

size_t PathListBlock::blockStart(size_t path, uint16_t t, uint16_t r) const {
    // The 8 bytes are the two identifiers, and the receiver element varies fastest. With 2 x 2
    // elements and one instance, a block is 56 bytes and a record 232, so path 1, t = 1, r = 0
    // starts at 232 + 8 + 2 * 56 = 352.
    return path * recordBytes_ + 8 + (size_t{t} * rxElementCount_ + r) * elementBlockBytes_;
}

uint32_t PathListBlock::pathId(size_t path) const {
    return wordAt(path * recordBytes_);
}

uint32_t PathListBlock::sourceId(size_t path) const {
    return wordAt(path * recordBytes_ + 4);
}

void PathListBlock::angles(size_t path, uint16_t t, uint16_t r, double out[4]) const {
    std::memcpy(out, records_.data() + blockStart(path, t, r), 4 * sizeof(double));
}

void PathListBlock::triple(size_t path, uint16_t t, uint16_t r, uint16_t i, double out[3]) const {
    // Skips the four angles (32 bytes) and the 24-byte triples of earlier instances: instance 2
    // lies 80 bytes into its block.
    const size_t at = blockStart(path, t, r) + 32 + 24 * size_t{i};
    std::memcpy(out, records_.data() + at, 3 * sizeof(double));
}

namespace {

// One row of `width` values per accepted path, in file order: the identifiers, then what
// fillValues writes from position 2 on.
template <typename FillValues>
bool decodePerPathRows(const PathListBlock& block, uint16_t t, uint16_t r, uint16_t i,
                       const PathTypeFilter& filter, uint32_t width, ResultRows& rows,
                       FillValues fillValues) {
    rows.reset(width);
    if (!indicesValid(block, t, r, i)) {
        return false;
    }
    // Room for every path, an upper bound because the filter may reject some.
    rows.values.reserve(size_t{block.pathCount()} * width);
    for (size_t path = 0; path < block.pathCount(); ++path) {
        const uint32_t id = block.pathId(path);
        if (!acceptsPathType(id, filter)) {
            continue;
        }
        double* out = rows.addRow();
        out[0] = id;
        out[1] = block.sourceId(path);
        fillValues(path, out + 2);
    }
    // A list that is empty, or whose paths are all rejected, is a success without rows.
    return true;
}

}  // namespace

bool decodeCirRows(const PathListBlock& block, uint16_t t, uint16_t r, uint16_t i,
                   const PathTypeFilter& filter, ResultRows& rows) {
    return decodePerPathRows(block, t, r, i, filter, CirRow::width, rows,
                             [&](size_t path, double* out) { block.triple(path, t, r, i, out); });
}

bool decodeAngleRows(const PathListBlock& block, uint16_t t, uint16_t r, uint16_t i,
                     const PathTypeFilter& filter, ResultRows& rows) {
    return decodePerPathRows(block, t, r, i, filter, AngleRow::width, rows,
                             [&](size_t path, double* out) {
                                 block.angles(path, t, r, out);
                                 // The triple goes through a local array because only one column
                                 // is left after the angles; writing it straight to out + 4 would
                                 // run two values past the row.
                                 double values[3];
                                 block.triple(path, t, r, i, values);
                                 out[4] = values[0];
                             });
}

bool decodeChannelMatrix(const PathListBlock& block, const std::map<uint16_t, double>& inputPower,
                         uint16_t i, const PathTypeFilter& filter, ResultRows& rows) {
    const uint16_t nTx = block.txElementCount();
    const uint16_t nRx = block.rxElementCount();
    rows.reset(2u * nRx);
    // Only the instance is checked, since the matrix covers every element pair.
    if (!block.complete() || i >= block.instanceCount()) {
        return false;
    }
    // Element counts are proven by the data only when the list holds a record (each record is
    // larger than the matrix); without one, refuse sizes no real file has.
    const uint64_t pairs = uint64_t{nTx} * nRx;
    if (block.pathCount() == 0 && pairs > kMaxUnprovenElementPairs) {
        return false;
    }
    if (pairs == 0) {
        return true;  // an empty matrix, however many paths and elements of the other side
    }
    // Starts from zero because the paths are summed in place; an element pair keeps 0 if no path
    // is accepted.
    rows.values.assign(size_t{nTx} * 2u * nRx, 0.0);
    for (size_t path = 0; path < block.pathCount(); ++path) {
        if (!acceptsPathType(block.pathId(path), filter)) {
            continue;
        }
        for (uint16_t t = 0; t < nTx; ++t) {
            double* row = rows.row(t);
            for (uint16_t r = 0; r < nRx; ++r) {
                double values[3];
                block.triple(path, t, r, i, values);
                const std::complex<double> amplitude = amplitudeOf(values);
                // Amplitudes are added, not powers, so phases matter: two 1 W paths with phases 0
                // and pi cancel.
                row[2 * r] += amplitude.real();
                row[2 * r + 1] += amplitude.imag();
            }
        }
    }
    const auto entry = inputPower.find(i);
    const double scale = std::sqrt(entry == inputPower.end() ? 1.0 : entry->second);
    // Steps over (real, imaginary) pairs, scaling both and negating the imaginary part. With an
    // input power of 4 W the divisor is 2, so a sum of 3 + 4i becomes 1.5 and -2.
    for (size_t k = 0; k < rows.values.size(); k += 2) {
        rows.values[k] = rows.values[k] / scale;
        rows.values[k + 1] = -(rows.values[k + 1] / scale);
    }
    return true;
}

bool decodeAngleBins(const PathListBlock& block, uint16_t t, uint16_t r, uint16_t i,
                     const PathTypeFilter& filter, bool usePhi, ResultRows& rows) {
    rows.reset(AngleRow::width);
    if (!indicesValid(block, t, r, i)) {
        return false;
    }
    // Position of the grouped angle among aoaPhi, aoaTheta, aodPhi, aodTheta.
    const bool arrival = !filter.empty() && filter.front() == ArrivalAngleBinPath;
    // Arrival phi is 0 and theta 1, departure phi 2 and theta 3. Only the first filter entry
    // decides between arrival and departure.
    const size_t angleIndex = (arrival ? 0 : 2) + (usePhi ? 0 : 1);

    // The ordered map gives the rows their ascending key order.
    std::map<uint32_t, std::complex<double>> bins;
    for (size_t path = 0; path < block.pathCount(); ++path) {
        if (!acceptsPathType(block.pathId(path), filter)) {
            continue;
        }
        double angles[4];
        double values[3];
        block.angles(path, t, r, angles);
        block.triple(path, t, r, i, values);
        const std::complex<double> sum = amplitudeOf(values);
        // The first path of a bin stores its amplitude; later ones find the key taken and are
        // added to it.
        const auto [bin, added] = bins.try_emplace(binKey(angles[angleIndex]), sum);
        if (!added) {
            bin->second += sum;
        }
    }
    rows.values.reserve(bins.size() * AngleRow::width);
    for (const auto& [key, sum] : bins) {
        double* out = rows.addRow();
        out[3] = 90.0;
        out[5] = 90.0;
        // Must follow the two 90.0 assignments: for a theta bin this is column 3 or 5 and replaces
        // the 90.0 there. The value is the rounded key, not the angle of a particular path.
        out[2 + angleIndex] = key / kBinScale;
        // Squared magnitude of the summed amplitude, so two 1 W paths in phase in one bin give 4
        // W, not 2 W.
        out[6] = sum.real() * sum.real() + sum.imag() * sum.imag();
    }
    return true;
}

bool readCirRows(const PathResultsHeader& header, BinaryStream& stream, uint64_t offset, uint16_t t,
                 uint16_t r, uint16_t i, const PathTypeFilter& filter, ResultRows& rows) {
    PathListBlock block;
    // The result of load() can be ignored: a failed block is not complete, so the decoder returns
    // false with empty rows. The other read functions below rely on the same rule.
    block.load(stream, header, offset);
    return decodeCirRows(block, t, r, i, filter, rows);
}

bool readAngleRows(const PathResultsHeader& header, BinaryStream& stream, uint64_t offset,
                   uint16_t t, uint16_t r, uint16_t i, const PathTypeFilter& filter,
                   ResultRows& rows) {
    PathListBlock block;
    block.load(stream, header, offset);
    return decodeAngleRows(block, t, r, i, filter, rows);
}

bool readChannelMatrix(const PathResultsHeader& header, BinaryStream& stream, uint64_t offset,
                       uint16_t i, const PathTypeFilter& filter, ResultRows& rows) {
    PathListBlock block;
    block.load(stream, header, offset);
    // The power table comes from the header and is empty after reading, so every instance is
    // scaled by 1 unless the caller fills it first.
    return decodeChannelMatrix(block, header.inputPowerTable, i, filter, rows);
}

bool readAngleBins(const PathResultsHeader& header, BinaryStream& stream, uint64_t offset,
                   uint16_t t, uint16_t r, uint16_t i, const PathTypeFilter& filter, bool usePhi,
                   ResultRows& rows) {
    PathListBlock block;
    block.load(stream, header, offset);
    // The filter does two jobs here: it selects the paths, and its first entry selects arrival or
    // departure angles.
    return decodeAngleBins(block, t, r, i, filter, usePhi, rows);
}

}  // namespace tarvix::binary
