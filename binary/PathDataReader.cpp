#include <rayfold/binary/PathDataReader.h>

#include <limits>

#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/InputPowerFile.h>

namespace tarvix::binary {

namespace {

constexpr int32_t kBinaryIndexMode = 5;
constexpr int32_t kTextIndexMode = 20;

// Path type filter of a ResultType (2..13) by build mode; a text index accepts every path where
// the binary index picks types.
PathTypeFilter filterFor(int32_t resultType, int32_t buildMode) {
    const bool text = buildMode == kTextIndexMode;
    switch (resultType) {
        case 2:
            return text ? PathTypeFilter{AnyPath}
                        : PathTypeFilter{AggregatePOPath, SpecularPath, DiffuseScatteringPath};
        case 3:
        case 4:
            return text ? PathTypeFilter{AnyPath}
                        : PathTypeFilter{DisplayPath, SpecularPath, DiffuseScatteringPath};
        case 5:
            return {text ? AnyPath : ArrivalAngleBinPath};
        case 6:
        case 7:
            return {ArrivalAngleBinPath};
        case 8:
            return {text ? AnyPath : DepartureAngleBinPath};
        case 9:
        case 10:
            return {DepartureAngleBinPath};
        case 11:
            return {AggregatePOPath};
        case 12:
            return {TimeBinPath};
        case 13:
            return {text ? AnyPath : TimeBinPath};
        default:
            return {};
    }
}

bool isPathResultsKind(int32_t kind) {
    return kind == PointToSetPathResults || kind == MonostaticPathResults ||
           kind == ManyToPointPathResults;
}

}  // namespace

PathDataReader::PathDataReader(const QString& indexFilePath, int32_t buildMode, int32_t txSetId,
                               int32_t rxSetId, int32_t txPoint, int32_t rxPoint,
                               QString* diagnostics)
    : indexFilePath_(indexFilePath),
      wrapper_(indexFilePath, buildMode, txSetId, rxSetId, txPoint, rxPoint, diagnostics),
      buildMode_(buildMode) {}

bool PathDataReader::isValid() const {
    return wrapper_.isValid();
}

uint32_t PathDataReader::receiverPointCount() const {
    return wrapper_.receiverPointCount();
}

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

PathDataReader::CachedFile* PathDataReader::findPathResults(uint32_t point, BinaryStream*& stream) {
    stream = wrapper_.streamForPoint(point);
    if (stream == nullptr) {
        return nullptr;
    }
    const auto found = files_.find(stream);
    if (found != files_.end()) {
        return &found->second;
    }
    CachedFile file;
    file.header = readPathResultsHeader(*stream);
    file.header.inputPowerTable = inputPowerTable();
    return &files_.emplace(stream, std::move(file)).first->second;
}

std::map<uint16_t, double> PathDataReader::inputPowerTable() const {
    std::map<uint16_t, double> table;
    if (buildMode_ == kTextIndexMode) {
        const QString path = wrapper_.inputPowerFile(0);
        if (!path.isEmpty()) {
            table = readInputPowerFile(path);
        }
    } else if (buildMode_ == kBinaryIndexMode) {
        const std::vector<double>& powers = wrapper_.txAntenna().inputPower;
        const size_t count =
            std::min(powers.size(), size_t{std::numeric_limits<uint16_t>::max()} + 1);
        for (size_t i = 0; i < count; ++i) {
            table[static_cast<uint16_t>(i)] = powers[i];
        }
    }
    return table;
}

bool PathDataReader::servesQueries(int32_t resultType) const {
    const int32_t pathKind = wrapper_.pathKind();
    if (buildMode_ == kTextIndexMode && (pathKind != PointToSetPathResults || resultType == 11)) {
        return false;
    }
    return isPathResultsKind(pathKind);
}

PathDataReader::CachedFile* PathDataReader::locatePoint(uint32_t point, uint16_t txElement,
                                                        uint16_t rxElement, uint16_t instance,
                                                        BinaryStream*& stream, uint64_t& offset) {
    CachedFile* file = findPathResults(point, stream);
    if (file == nullptr || point >= wrapper_.receiverPointCount()) {
        return nullptr;
    }
    const PathResultsHeader& header = file->header;
    if (txElement >= header.txElementCount || rxElement >= header.rxElementCount ||
        instance >= header.instanceCount) {
        return nullptr;
    }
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

bool PathDataReader::queryPathData(ResultRows& rows, int32_t resultType, uint32_t point,
                                   uint16_t txElement, uint16_t rxElement, uint16_t instance) {
    lastFailure_ = {};
    if (!servesQueries(resultType)) {
        return false;
    }
    rows.clear();
    BinaryStream* stream = nullptr;
    uint64_t offset = 0;
    CachedFile* file = locatePoint(point, txElement, rxElement, instance, stream, offset);
    if (file == nullptr || resultType < 2 || resultType > 13) {
        return false;
    }
    const bool read =
        readRows(rows, resultType, *file, *stream, offset, point, txElement, rxElement, instance);
    if (!read && !file->block.failure().empty()) {
        lastFailure_ = {stream->name(), file->block.failure()};
    }
    return read;
}

bool PathDataReader::pointHoldsNoPaths(uint32_t point, uint16_t txElements, uint16_t rxElements,
                                       uint16_t instances) {
    constexpr int32_t kCirRows = 3;
    if (txElements == 0 || rxElements == 0 || instances == 0 || !servesQueries(kCirRows)) {
        return false;
    }
    BinaryStream* stream = nullptr;
    uint64_t offset = 0;
    CachedFile* file =
        locatePoint(point, txElements - 1, rxElements - 1, instances - 1, stream, offset);
    return file != nullptr && loadBlock(*file, *stream, offset) && file->block.pathCount() == 0;
}

bool PathDataReader::loadBlock(CachedFile& file, BinaryStream& stream, uint64_t offset) {
    if (!file.block.loadedFrom(offset)) {
        file.block.load(stream, file.header, offset);
    }
    return file.block.complete();
}

bool PathDataReader::readRows(ResultRows& rows, int32_t resultType, CachedFile& file,
                              BinaryStream& stream, uint64_t offset, uint32_t point,
                              uint16_t txElement, uint16_t rxElement, uint16_t instance) {
    if (resultType == 11 || resultType == 12) {
        return queryRadarCrossSection(rows, resultType, file, stream, offset, point, txElement,
                                      rxElement, instance);
    }
    if (!loadBlock(file, stream, offset)) {
        return false;
    }
    const PathTypeFilter filter = filterFor(resultType, buildMode_);
    const PathListBlock& block = file.block;
    switch (resultType) {
        case 2:
            return decodeChannelMatrix(block, file.header.inputPowerTable, instance, filter, rows);
        case 3:
        case 13:
            return decodeCirRows(block, txElement, rxElement, instance, filter, rows);
        case 4:
        case 5:
        case 8:
            return decodeAngleRows(block, txElement, rxElement, instance, filter, rows);
        case 6:
        case 9:
            return decodeAngleBins(block, txElement, rxElement, instance, filter, false, rows);
        case 7:
        case 10:
            return decodeAngleBins(block, txElement, rxElement, instance, filter, true, rows);
        default:
            return false;
    }
}

}  // namespace tarvix::binary
