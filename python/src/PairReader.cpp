/*
 * Reads the path data of one set pair by two routes: the reader's own queries, and path lists kept
 * here, one block per file, that are decoded with a caller's filter. The second route runs from
 * fileOfPoint, which checks indices and finds the list's offset, through loadedList, which loads
 * the list if needed, to a decoder. Nothing here locks the mutex, so the caller must hold it
 * around calls that touch the reader, the kept blocks or the diagnostics.
 */
#include "PairReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QDir>
#include <QString>

#include <pybind11/pybind11.h>

#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/GeoPoint.h>
#include <rayfold/binary/Locations.h>

#include "DiagnosticsToPython.h"
#include "FileError.h"
#include "QueryError.h"
#include "app/output/ResultFileName.h"

namespace rayfold::python {

using tarvix::binary::BinaryStream;
using tarvix::binary::PathListBlock;
using tarvix::binary::PathTypeFilter;
using tarvix::binary::ResultRows;
using tarvix::binary::ResultType;

namespace {

[[noreturn]] void throwOutOfRange(const char* what, uint32_t index, uint32_t count) {
    throw pybind11::index_error(std::string(what) + " " + std::to_string(index) +
                                " out of range: the pair has " + std::to_string(count));
}

// The wrapper's input power table of the binary index: the transmitter's power per instance.
std::map<uint16_t, double> inputPowerOf(const tarvix::binary::AntennaData& antenna) {
    std::map<uint16_t, double> table;
    // Keys are 16 bits wide, so at most 65536 entries are taken: index 65536 would wrap to 0 and
    // overwrite the first instance's power.
    const size_t count =
        std::min(antenna.inputPower.size(), size_t{std::numeric_limits<uint16_t>::max()} + 1);
    for (size_t i = 0; i < count; ++i) {
        table[static_cast<uint16_t>(i)] = antenna.inputPower[i];
    }
    return table;
}

// The readers' reason, naming the point unless it already does.
std::string aboutPoint(uint32_t point, const std::string& reason) {
    const std::string name = "point " + std::to_string(point);
    return reason.find(name) == std::string::npos ? name + ": " + reason : reason;
}

// Element and instance indices within the counts of the point's file.
void checkIndices(const tarvix::binary::PathResultsHeader& header, const QueryIndices& at) {
    // Indices start at 0, so one equal to the count is already outside: with 4 elements, 3 passes
    // and 4 throws.
    if (at.txElement >= header.txElementCount) {
        throwOutOfRange("transmitter element", at.txElement, header.txElementCount);
    }
    if (at.rxElement >= header.rxElementCount) {
        throwOutOfRange("receiver element", at.rxElement, header.rxElementCount);
    }
    if (at.instance >= header.instanceCount) {
        throwOutOfRange("instance", at.instance, header.instanceCount);
    }
}

}  // namespace

PairReader::PairReader(std::shared_ptr<const ResultSetFile> set,
                       const tarvix::binary::PathFileEntry& entry)
    : set_(std::move(set)), entry_(entry) {
    reader_ = std::make_unique<tarvix::binary::PathDataReader>(
        set_->load, entry.txSetId, entry.rxSetId, entry.singlePointIndex, -1, diagnostics_);
    // After a failed build the counts stay 0, so the point checks below refuse every point.
    if (!reader_->isValid()) {
        return;
    }
    receiverPoints_ = reader_->receiverPointCount();
    txElements_ = reader_->txElementCount();
    rxElements_ = reader_->rxElementCount();
    instances_ = reader_->instanceCount();
}

std::vector<tarvix::binary::Diagnostic> PairReader::takeDiagnostics() {
    // Copied before the clear, so each entry is handed out once.
    std::vector<tarvix::binary::Diagnostic> taken = diagnostics_.entries();
    diagnostics_.clear();
    return taken;
}

// Uses the diagnostics still waiting in the pair, so call it before takeDiagnostics, which would
// leave it only the reader's build failure.
FileError PairReader::buildError() const {
    return python::buildError(reader_->buildFailure(), diagnostics_.entries(), set_->indexPath);
}

ResultRows PairReader::query(ResultType type, const QueryIndices& at) {
    ResultRows rows;
    // throwQueryFailure never returns, so rows are returned only from a query that succeeded.
    if (!reader_->queryPathData(rows, type, at.point, at.txElement, at.rxElement, at.instance)) {
        throwQueryFailure(type, at);
    }
    return rows;
}

ResultRows PairReader::filteredRows(bool angles, const QueryIndices& at,
                                    const PathTypeFilter& filter) {
    // The block holds the whole list of the point, so further element pairs, instances or filters
    // on the same point decode from memory without another read.
    const PathListBlock& block = loadedList(at);
    ResultRows rows;
    if (angles) {
        tarvix::binary::decodeAngleRows(block, at.txElement, at.rxElement, at.instance, filter,
                                        rows);
    } else {
        tarvix::binary::decodeCirRows(block, at.txElement, at.rxElement, at.instance, filter, rows);
    }
    return rows;
}

ResultRows PairReader::filteredChannelMatrix(const QueryIndices& at, const PathTypeFilter& filter) {
    // The decoder is given no element indices, since the matrix spans the element pairs, yet
    // loadedList still checks those in at.
    const PathListBlock& block = loadedList(at);
    ResultRows rows;
    if (!tarvix::binary::decodeChannelMatrix(block, inputPowerTable(), at.instance, filter, rows)) {
        throw QueryError("the path list of point " + std::to_string(at.point) +
                         " claims more element pairs than it holds");
    }
    return rows;
}

const PathListBlock& PairReader::pathList(uint32_t point) {
    // The zeros are placeholders, left unchecked so that a file with no elements is not refused.
    // The returned reference is to the file's one kept block, which loading another point of that
    // file reuses: finish with it or copy it first.
    return loadedList(QueryIndices{point, 0, 0, 0}, false);
}

PathIdRead PairReader::pathIds(uint32_t point, std::string& file) {
    // This path does not go through fileOfPoint, so it needs its own range check.
    if (point >= receiverPoints_) {
        throwOutOfRange("receiver point", point, receiverPoints_);
    }
    const QString directory = QDir::cleanPath(QString::fromLocal8Bit(set_->directory));
    // Set before the read, so the caller has the path to name whatever the read returns.
    file = pathIdFileNameIn(directory, entry_.kind, static_cast<uint16_t>(entry_.txSetId),
                            entry_.singlePointIndex, static_cast<uint16_t>(entry_.rxSetId), point)
               .toLocal8Bit()
               .toStdString();
    return readPathIdFile(file);
}

const std::map<uint16_t, double>& PairReader::inputPowerTable() {
    // Tests whether the table was built, not whether it has entries, so an antenna without powers
    // is not read again on each call.
    if (!inputPowers_) {
        inputPowers_ = inputPowerOf(reader_->wrapper().txAntenna());
    }
    return *inputPowers_;
}

double PairReader::inputPower(uint16_t instance) {
    const auto& table = inputPowerTable();
    const auto entry = table.find(instance);
    return entry == table.end() ? std::nan("") : entry->second;
}

size_t PairReader::pathCountHint(const std::vector<uint32_t>& points) {
    // Bytes of path lists each file can still account for: what it holds when its size is known,
    // a fixed allowance for a compressed file. Offsets are the file's claims, so a file that
    // claims more than it holds cannot make the hint, and the room reserved, grow past its data.
    constexpr uint64_t kCompressedAllowance = uint64_t{64} << 20;
    // One budget per file, shared by its points: lists that overlap, or a point asked for twice,
    // draw on the same bytes.
    std::map<const BinaryStream*, uint64_t> budget;
    size_t hint = 0;
    size_t measured = 0;
    for (uint32_t point : points) {
        uint64_t offset = 0;
        const tarvix::binary::PathResultsHeader& header =
            fileOfPoint(QueryIndices{point, 0, 0, 0}, offset, false).header;
        // Not null here, because fileOfPoint has already thrown for a point without a file.
        const BinaryStream* stream = reader_->wrapper().streamForPoint(point);
        auto left = budget.find(stream);
        if (left == budget.end()) {
            const auto remaining = stream->remainingBytes();
            // The stream may stand anywhere after earlier reads, so its position is added back to
            // get the whole size.
            const uint64_t size =
                remaining ? uint64_t(stream->position()) + *remaining : kCompressedAllowance;
            left = budget.emplace(stream, size).first;
        }
        const size_t next = point - header.firstPoint + 1;
        // The second test keeps the unsigned subtraction below from wrapping when offsets run
        // backwards; such a point counts as unmeasured.
        if (next < header.pointOffsets.size() && header.pointOffsets[next] >= offset + 4) {
            // The gap to the next list, less 4 bytes that are not records. Offsets 100 and 504
            // with 40-byte records leave 400 bytes, so 10 paths.
            const uint64_t bytes = std::min(header.pointOffsets[next] - offset - 4, left->second);
            left->second -= bytes;
            hint += bytes / header.recordBytes();
            ++measured;
        }
    }
    // The last point of each file has no next offset: count it as an average one, and leave a
    // little room so that a close estimate does not end in one more doubling of every array.
    const size_t unmeasured = points.size() - measured;
    // Rounds up. With 100 paths over 4 measured points and 1 unmeasured, (100 + 3) / 4 adds 25,
    // and the return adds 125 / 32 = 3, giving 128. With nothing measured the hint stays 0.
    if (measured > 0) {
        hint += (hint * unmeasured + measured - 1) / measured;
    }
    return hint + hint / 32;
}

PairReader::KeptFile& PairReader::fileOfPoint(const QueryIndices& at, uint64_t& offset,
                                              bool checkElements) {
    if (at.point >= receiverPoints_) {
        throwOutOfRange("receiver point", at.point, receiverPoints_);
    }
    BinaryStream* stream = reader_->wrapper().streamForPoint(at.point);
    if (stream == nullptr) {
        throw FileError(FileError::Kind::Damaged, set_->indexPath,
                        "no path results file holds point " + std::to_string(at.point));
    }
    // Map nodes do not move, so references to a kept file stay good while other files are added.
    // The header is read before the insertion, so a read that throws leaves no entry behind.
    auto kept = kept_.find(stream);
    if (kept == kept_.end()) {
        kept = kept_.emplace(stream, KeptFile{tarvix::binary::readPathResultsHeader(*stream), {}})
                   .first;
    }
    const tarvix::binary::PathResultsHeader& header = kept->second.header;
    if (checkElements) {
        checkIndices(header, at);
    }
    // Offsets are stored from the file's first point: with firstPoint 100, point 103 is at
    // position 3. For a point below firstPoint the difference is meaningless, and the next test
    // rejects it before use.
    const size_t position = at.point - header.firstPoint;
    if (at.point < header.firstPoint || position >= header.pointOffsets.size()) {
        throw FileError(FileError::Kind::Damaged, stream->name(),
                        "no offset for point " + std::to_string(at.point));
    }
    offset = header.pointOffsets[position];
    return kept->second;
}

const PathListBlock& PairReader::loadedList(const QueryIndices& at, bool checkElements) {
    uint64_t offset = 0;
    KeptFile& file = fileOfPoint(at, offset, checkElements);
    BinaryStream& stream = *reader_->wrapper().streamForPoint(at.point);
    // Points of one file share a block, so going through them in turn loads each list once, while
    // alternating between two reloads every time.
    if (!file.block.loadedFrom(offset)) {
        file.block.load(stream, file.header, offset);
    }
    // Checked on every call and not just after a load, so a kept block that is incomplete is
    // refused again.
    if (!file.block.complete()) {
        throw FileError(FileError::Kind::Damaged, stream.name(),
                        aboutPoint(at.point, file.block.failure()));
    }
    return file.block;
}

void PairReader::throwQueryFailure(ResultType type, const QueryIndices& at) {
    // Goes from the most specific cause to the least: a file failure the reader recorded, then
    // whatever loadedList throws for bad indices or a damaged list, then a message by result type.
    const tarvix::binary::ReadFailure& failure = reader_->lastFailure();
    if (!failure.file.empty()) {
        throw fileErrorAt(failure.file,
                          "point " + std::to_string(at.point) + ": " + failure.reason);
    }
    // An index out of range throws here.
    loadedList(at);
    // From here on the indices are in range and the list loaded whole, so the message can only
    // tell what the query type needs.
    if (type == ResultType::RadarCrossSection || type == ResultType::TimeBinRadarCrossSection) {
        throw QueryError(
            "no radar cross section for point " + std::to_string(at.point) +
            ": it needs receiver element r + 1, the instance's frequency, input power and "
            "atmosphere, the receiver's power factor and a location for both ends");
    }
    if (type == ResultType::ChannelMatrix) {
        throw QueryError("the path list of point " + std::to_string(at.point) +
                         " claims more element pairs than it holds");
    }
    throw QueryError("query of result type " + std::to_string(static_cast<int32_t>(type)) +
                     " failed at point " + std::to_string(at.point));
}

// The first element's point in the local frame, into out[0..2]; left as it is when there is
// none or it does not project.
void PairReader::elementPosition(const std::vector<tarvix::binary::TxRxElement>& elements,
                                 double* out) {
    // Returning without writing leaves the caller's NaN in place, which is how a missing position
    // is reported.
    if (elements.empty() || !elements.front().gPoint) {
        return;
    }
    tarvix::binary::BinaryOutputFileWrapper& wrapper = reader_->wrapper();
    const tarvix::binary::GeoPoint& where = *elements.front().gPoint;
    int8_t zone = 0;
    tarvix::GCTP::Transform* utm =
        tarvix::binary::utmZoneOf(&where, zone) ? &wrapper.utmTransformFor(zone) : nullptr;
    // Converted into a temporary, so a failed projection cannot leave out half written.
    double xyz[3];
    if (where.toCartesian(wrapper.projection(), utm, xyz[0], xyz[1], xyz[2])) {
        std::copy(xyz, xyz + 3, out);
    }
}

std::vector<double> PairReader::receiverPositions() {
    tarvix::binary::BinaryOutputFileWrapper& wrapper = reader_->wrapper();
    // Three values per point in one flat array: point 2 fills entries 6 to 8. The size_t casts
    // keep the product from wrapping at 32 bits.
    std::vector<double> xyz(size_t{receiverPoints_} * 3, std::nan(""));
    for (uint32_t point = 0; point < receiverPoints_; ++point) {
        const tarvix::binary::StationaryLocation* location = wrapper.locationOfPoint(point);
        if (location != nullptr) {
            // A location without receive elements is placed by its first transmit element instead.
            elementPosition(
                location->rxElements.empty() ? location->txElements : location->rxElements,
                &xyz[size_t{point} * 3]);
        }
    }
    return xyz;
}

std::vector<double> PairReader::transmitterPosition() {
    std::vector<double> xyz(3, std::nan(""));
    // A monostatic pair has no single point: its transmitter is at each receiver point.
    if (const auto* single = reader_->wrapper().singlePointLocation()) {
        // Unlike receiverPositions, this has no fallback to the other end's elements, so a point
        // with receive elements alone stays NaN.
        elementPosition(single->txElements, xyz.data());
    }
    return xyz;
}

}  // namespace rayfold::python
