/*
 * Answers queries for a receiver point by finding the path results file that covers it, loading
 * the point's path list and decoding rows from that list. Queries pass through locatePoint(),
 * which checks the indices against the file's header, and then loadBlock(), which reads a list
 * only when it is not the one already held. Headers are cached per stream in files_, while
 * lastFile_ and lastStream_ mark the file used last. A query may therefore change this state and
 * drop a list that an earlier call loaded. queryPathData() and pathList() leave the reason for a
 * failed read in lastFailure_.
 */
#include <rayfold/binary/PathDataReader.h>

#include <limits>

#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/InputPowerFile.h>
#include <rayfold/binary/RadarCrossSection.h>

namespace tarvix::binary {

namespace {

// Tests a range of numeric codes, so every type numbered between ChannelMatrix and BinnedCir
// passes. One without a case in readRows() still ends as false there.
bool isQueryType(ResultType resultType) {
    const int32_t code = codeOf(resultType);
    return code >= codeOf(ResultType::ChannelMatrix) && code <= codeOf(ResultType::BinnedCir);
}

bool isPathResultsKind(PathKind kind) {
    return kind == PathKind::PointToSet || kind == PathKind::Monostatic ||
           kind == PathKind::ManyToPoint;
}

}  // namespace

// With a text index the row results take any path, while the theta and phi bins and the radar
// cross sections name the same type in both modes. Types not listed get an empty filter.
PathTypeFilter queryPathTypes(ResultType resultType, BuildMode buildMode) {
    const bool text = buildMode == BuildMode::TextIndex;
    switch (resultType) {
        case ResultType::ChannelMatrix:
            return text ? PathTypeFilter{AnyPath}
                        : PathTypeFilter{AggregatePOPath, SpecularPath, DiffuseScatteringPath};
        case ResultType::Cir:
        case ResultType::Angles:
            return text ? PathTypeFilter{AnyPath}
                        : PathTypeFilter{DisplayPath, SpecularPath, DiffuseScatteringPath};
        case ResultType::ArrivalAngleBinRows:
            return {text ? AnyPath : ArrivalAngleBinPath};
        case ResultType::ArrivalThetaBins:
        case ResultType::ArrivalPhiBins:
            return {ArrivalAngleBinPath};
        case ResultType::DepartureAngleBinRows:
            return {text ? AnyPath : DepartureAngleBinPath};
        case ResultType::DepartureThetaBins:
        case ResultType::DeparturePhiBins:
            return {DepartureAngleBinPath};
        case ResultType::RadarCrossSection:
            return {AggregatePOPath};
        case ResultType::TimeBinRadarCrossSection:
            return {TimeBinPath};
        case ResultType::BinnedCir:
            return {text ? AnyPath : TimeBinPath};
        default:
            return {};
    }
}

PathDataReader::PathDataReader(const QString& indexFilePath, BuildMode buildMode, int32_t txSetId,
                               int32_t rxSetId, int32_t txPoint, int32_t rxPoint,
                               Diagnostics& diagnostics, ReadPattern pathReads)
    : indexFilePath_(indexFilePath),
      wrapper_(indexFilePath, buildMode, txSetId, rxSetId, txPoint, rxPoint, diagnostics,
               pathReads),
      buildMode_(buildMode),
      pathReads_(pathReads) {}

// Members initialise in the order the class declares them, not in the order listed here.
// indexFilePath_ has to come before wrapper_, because load is given away to wrapper_ and may be
// empty afterwards. A null load gives an empty path.
PathDataReader::PathDataReader(std::shared_ptr<const DirectoryLoad> load, int32_t txSetId,
                               int32_t rxSetId, int32_t txPoint, int32_t rxPoint,
                               Diagnostics& diagnostics, ReadPattern pathReads)
    : indexFilePath_(load ? load->indexPath() : QString()),
      wrapper_(std::move(load), txSetId, rxSetId, txPoint, rxPoint, diagnostics, pathReads),
      pathReads_(pathReads) {}

PathDataReader::PathDataReader(const QString& indexFilePath, BuildMode buildMode, int32_t txSetId,
                               int32_t rxSetId, int32_t txPoint, int32_t rxPoint, QString* messages)
    : indexFilePath_(indexFilePath),
      wrapper_(indexFilePath, buildMode, txSetId, rxSetId, txPoint, rxPoint, messages),
      buildMode_(buildMode) {}

// The number is cast unchecked. One that names no mode matches neither branch of
// inputPowerTable(), so the table stays empty.
PathDataReader::PathDataReader(const QString& indexFilePath, int32_t buildMode, int32_t txSetId,
                               int32_t rxSetId, int32_t txPoint, int32_t rxPoint, QString* messages)
    : PathDataReader(indexFilePath, static_cast<BuildMode>(buildMode), txSetId, rxSetId, txPoint,
                     rxPoint, messages) {}

bool PathDataReader::isValid() const {
    return wrapper_.isValid();
}

const ReadFailure& PathDataReader::buildFailure() const {
    return wrapper_.buildFailure();
}

uint32_t PathDataReader::receiverPointCount() const {
    return wrapper_.receiverPointCount();
}

const PathsCacheEntry* PathDataReader::cacheEntryFor(uint32_t point) const {
    return wrapper_.entryForPoint(point);
}

// Taken from the wrapper's entry for the point, and 0 when there is none. The overload without a
// point asks the header of point 0's file instead.
uint16_t PathDataReader::txElementCount(uint32_t point) const {
    const PathsCacheEntry* entry = cacheEntryFor(point);
    return entry == nullptr ? 0 : entry->txElementCount;
}

uint16_t PathDataReader::rxElementCount(uint32_t point) const {
    const PathsCacheEntry* entry = cacheEntryFor(point);
    return entry == nullptr ? 0 : entry->rxElementCount;
}

uint16_t PathDataReader::instanceCount(uint32_t point) const {
    const PathsCacheEntry* entry = cacheEntryFor(point);
    return entry == nullptr ? 0 : entry->instanceCount;
}

// Goes through findPathResults(), so it can read a header and make point 0's file the one in use,
// which drops the path list held for another file.
uint16_t PathDataReader::txElementCount() {
    BinaryStream* stream = nullptr;
    const CachedFile* file = findPathResults(0, stream);
    return file == nullptr ? 0 : file->header.txElementCount;
}

uint16_t PathDataReader::rxElementCount() {
    BinaryStream* stream = nullptr;
    const CachedFile* file = findPathResults(0, stream);
    return file == nullptr ? 0 : file->header.rxElementCount;
}

uint16_t PathDataReader::instanceCount() {
    BinaryStream* stream = nullptr;
    const CachedFile* file = findPathResults(0, stream);
    return file == nullptr ? 0 : file->header.instanceCount;
}

const BinaryOutputFileWrapper& PathDataReader::wrapper() const {
    return wrapper_;
}

BinaryOutputFileWrapper& PathDataReader::wrapper() {
    return wrapper_;
}

// Sets stream even when it returns null, so that a caller can tell a file that failed to open
// (stream set but not open) from a point that has no stream.
PathDataReader::CachedFile* PathDataReader::findPathResults(uint32_t point, BinaryStream*& stream) {
    stream = wrapper_.streamForPoint(point);
    if (stream == nullptr || !stream->isOpen()) {
        return nullptr;
    }
    auto found = files_.find(stream);
    if (found == files_.end()) {
        // The header is read once per stream, on first use. The input power table is stored with
        // it because decodeChannelMatrix() is given the table from there.
        CachedFile file;
        file.header = readPathResultsHeader(*stream);
        file.header.inputPowerTable = inputPowerTable();
        found = files_.emplace(stream, std::move(file)).first;
    }
    // Only the file in use keeps its loaded list, so memory does not grow with the file count;
    // read forward, a file left behind is not asked again and keeps nothing, not even its
    // point offsets.
    if (lastFile_ != nullptr && lastFile_ != &found->second) {
        // lastStream_ is still the key of the file being left, as it changes only below, together
        // with lastFile_. The entry just found must survive this erase, so files_ has to be a map
        // whose other entries stay in place.
        if (pathReads_ == ReadPattern::Forward) {
            files_.erase(lastStream_);
        } else {
            // The header stays cached, so coming back to this file costs reading a path list but
            // not the header again.
            lastFile_->block = PathListBlock();
        }
    }
    lastFile_ = &found->second;
    lastStream_ = stream;
    return lastFile_;
}

std::map<uint16_t, double> PathDataReader::inputPowerTable() const {
    std::map<uint16_t, double> table;
    if (buildMode_ == BuildMode::TextIndex) {
        const QString path = wrapper_.inputPowerFile(0);
        if (!path.isEmpty()) {
            table = readInputPowerFile(path);
        }
    } else if (buildMode_ == BuildMode::BinaryIndex) {
        const std::vector<double>& powers = wrapper_.txAntenna().inputPower;
        // Keys have 16 bits, so at most 65535 + 1 = 65536 powers fit. Without the limit, index
        // 65536 would wrap to 0 and replace the first power.
        const size_t count =
            std::min(powers.size(), size_t{std::numeric_limits<uint16_t>::max()} + 1);
        for (size_t i = 0; i < count; ++i) {
            table[static_cast<uint16_t>(i)] = powers[i];
        }
    }
    return table;
}

// A text index serves PointToSet only, and no RadarCrossSection. Otherwise the path kind alone
// decides, so whether the result type can be queried at all is checked separately in
// queryPathData().
bool PathDataReader::servesQueries(ResultType resultType) const {
    const PathKind pathKind = wrapper_.pathKind();
    if (buildMode_ == BuildMode::TextIndex &&
        (pathKind != PathKind::PointToSet || resultType == ResultType::RadarCrossSection)) {
        return false;
    }
    return isPathResultsKind(pathKind);
}

// Writes offset only on success. A null result with an open stream means that an index is out of
// range or the header holds no offset for the point.
PathDataReader::CachedFile* PathDataReader::locatePoint(uint32_t point, uint16_t txElement,
                                                        uint16_t rxElement, uint16_t instance,
                                                        BinaryStream*& stream, uint64_t& offset) {
    CachedFile* file = findPathResults(point, stream);
    if (file == nullptr || point >= wrapper_.receiverPointCount()) {
        return nullptr;
    }
    const PathResultsHeader& header = file->header;
    // Indices count from 0: with 4 receiver elements in the header, 3 is the last accepted. A
    // count of 0 refuses every query.
    if (txElement >= header.txElementCount || rxElement >= header.rxElementCount ||
        instance >= header.instanceCount) {
        return nullptr;
    }
    // Both ends of the range belong to the file. With firstPoint 100, point 103 takes position 3
    // below, whereas 99 would wrap to a huge position.
    if (point < header.firstPoint || point > header.lastPoint) {
        return nullptr;
    }
    // A header cut short has no offset for the later points of its range.
    const size_t position = point - header.firstPoint;
    if (position >= header.pointOffsets.size()) {
        return nullptr;
    }
    offset = header.pointOffsets[position];
    return file;
}

bool PathDataReader::queryPathData(ResultRows& rows, ResultType resultType, uint32_t point,
                                   uint16_t txElement, uint16_t rxElement, uint16_t instance) {
    lastFailure_ = {};
    if (!servesQueries(resultType)) {
        return false;
    }
    // Reached only for a served query, so a refusal above leaves the caller's rows as they were.
    // Any later failure finds them already cleared.
    rows.clear();
    BinaryStream* stream = nullptr;
    uint64_t offset = 0;
    CachedFile* file = locatePoint(point, txElement, rxElement, instance, stream, offset);
    if (file == nullptr || !isQueryType(resultType)) {
        // Only a file that did not open gives a reason here. For an index out of range or a type
        // that is no query, lastFailure_ stays empty.
        if (stream != nullptr && !stream->isOpen()) {
            lastFailure_ = {stream->name(), stream->failureReason()};
        }
        return false;
    }
    const bool read =
        readRows(rows, resultType, *file, *stream, offset, point, txElement, rxElement, instance);
    // False can also come from a decoder or from a missing antenna value, so a reason is recorded
    // only when the block itself has one.
    if (!read && !file->block.failure().empty()) {
        lastFailure_ = {stream->name(), file->block.failure()};
    }
    return read;
}

// Any integer may arrive here; codes outside the query range are turned away by isQueryType().
bool PathDataReader::queryPathData(ResultRows& rows, int32_t resultType, uint32_t point,
                                   uint16_t txElement, uint16_t rxElement, uint16_t instance) {
    return queryPathData(rows, static_cast<ResultType>(resultType), point, txElement, rxElement,
                         instance);
}

// The returned list lives in the file cache: a later call that loads another point or moves to
// another file replaces or frees it, so use it before asking again.
const PathListBlock* PathDataReader::pathList(uint32_t point) {
    lastFailure_ = {};
    // ChannelMatrix stands in for any result here, since servesQueries() treats only
    // RadarCrossSection differently.
    if (!servesQueries(ResultType::ChannelMatrix)) {
        return nullptr;
    }
    BinaryStream* stream = nullptr;
    uint64_t offset = 0;
    // Indices 0, 0, 0 suffice because the offset depends on the point alone. They still require
    // the header to count at least one of each.
    CachedFile* file = locatePoint(point, 0, 0, 0, stream, offset);
    if (file == nullptr) {
        if (stream != nullptr && !stream->isOpen()) {
            lastFailure_ = {stream->name(), stream->failureReason()};
        }
        return nullptr;
    }
    if (!loadBlock(*file, *stream, offset)) {
        lastFailure_ = {stream->name(), file->block.failure()};
        return nullptr;
    }
    return &file->block;
}

// True only when the list was read whole and is empty. False also covers a failed read or unknown
// point, so it does not prove that paths exist, and lastFailure_ is left untouched.
bool PathDataReader::pointHoldsNoPaths(uint32_t point, uint16_t txElements, uint16_t rxElements,
                                       uint16_t instances) {
    // A count of 0 has to stop here, since 0 - 1 would become index 65535 below.
    if (txElements == 0 || rxElements == 0 || instances == 0 || !servesQueries(ResultType::Cir)) {
        return false;
    }
    BinaryStream* stream = nullptr;
    uint64_t offset = 0;
    // Asking for the last index checks the whole count: 4 transmit elements ask for index 3, which
    // passes only if the header has at least 4.
    CachedFile* file =
        locatePoint(point, txElements - 1, rxElements - 1, instances - 1, stream, offset);
    return file != nullptr && loadBlock(*file, *stream, offset) && file->block.pathCount() == 0;
}

// Queries for other elements or instances of the same point share one offset, so they decode the
// held list without reading it again. Completeness is asked on either path, so a reused list is
// checked like a new one.
bool PathDataReader::loadBlock(CachedFile& file, BinaryStream& stream, uint64_t offset) {
    if (!file.block.loadedFrom(offset)) {
        file.block.load(stream, file.header, offset);
    }
    return file.block.complete();
}

bool PathDataReader::readRows(ResultRows& rows, ResultType resultType, CachedFile& file,
                              BinaryStream& stream, uint64_t offset, uint32_t point,
                              uint16_t txElement, uint16_t rxElement, uint16_t instance) {
    // Branches off before the list is loaded, because these results need a second receiver element
    // and an antenna factor, both checked before any path is read.
    if (resultType == ResultType::RadarCrossSection ||
        resultType == ResultType::TimeBinRadarCrossSection) {
        return queryRadarCrossSection(rows, resultType, file, stream, offset, point, txElement,
                                      rxElement, instance);
    }
    if (!loadBlock(file, stream, offset)) {
        return false;
    }
    const PathTypeFilter filter = queryPathTypes(resultType, buildMode_);
    const PathListBlock& block = file.block;
    switch (resultType) {
        case ResultType::ChannelMatrix:
            return decodeChannelMatrix(block, file.header.inputPowerTable, instance, filter, rows);
        case ResultType::Cir:
        case ResultType::BinnedCir:
            return decodeCirRows(block, txElement, rxElement, instance, filter, rows);
        case ResultType::Angles:
        case ResultType::ArrivalAngleBinRows:
        case ResultType::DepartureAngleBinRows:
            return decodeAngleRows(block, txElement, rxElement, instance, filter, rows);
        // Arrival and departure bins share one decoder and differ only in the filter. The flag
        // picks the angle: false for theta, true for phi.
        case ResultType::ArrivalThetaBins:
        case ResultType::DepartureThetaBins:
            return decodeAngleBins(block, txElement, rxElement, instance, filter, false, rows);
        case ResultType::ArrivalPhiBins:
        case ResultType::DeparturePhiBins:
            return decodeAngleBins(block, txElement, rxElement, instance, filter, true, rows);
        default:
            return false;
    }
}

bool PathDataReader::queryRadarCrossSection(ResultRows& rows, ResultType resultType,
                                            CachedFile& file, BinaryStream& stream, uint64_t offset,
                                            uint32_t point, uint16_t txElement, uint16_t rxElement,
                                            uint16_t instance) {
    // The result combines rxElement with the one after it, so the last element cannot start a
    // pair: with 4 elements, 2 is the highest accepted.
    if (uint32_t{rxElement} + 1u >= file.header.rxElementCount) {
        return false;
    }
    double rxPowerFactor = 0.0;
    if (!wrapper_.rxAntenna().rxPowerFactorAt(instance, rxPowerFactor)) {
        return false;
    }
    // Both reads decode one loaded path list with one filter, so row j of each is one path.
    const PathTypeFilter filter{resultType == ResultType::RadarCrossSection ? AggregatePOPath
                                                                            : TimeBinPath};
    // Each element gets rows of its own, and the caller's rows are handed only to the step that
    // combines them.
    ResultRows first;
    ResultRows second;
    // The list is loaded once and must be whole before either decode. The order matters, as ||
    // stops at the first failure and no decoder sees an incomplete list.
    if (!loadBlock(file, stream, offset) ||
        !decodeCirRows(file.block, txElement, rxElement, instance, filter, first) ||
        !decodeCirRows(file.block, txElement, rxElement + 1, instance, filter, second)) {
        return false;
    }
    return radarCrossSectionRows(wrapper_, resultType, first, second, point, instance,
                                 rxPowerFactor, rows);
}

}  // namespace tarvix::binary
