#include "app/Hdf5Export.h"

#include <cmath>
#include <exception>
#include <iostream>
#include <limits>
#include <set>
#include <tuple>
#include <vector>

#include <QDir>
#include <QFileInfo>

#include "app/PathIdFile.h"
#include "app/PathRecords.h"
#include "app/RunLoop.h"
#include "app/output/Hdf5Output.h"
#include <rayfold/binary/PathDataReader.h>

namespace rayfold {

namespace {

using tarvix::binary::BinaryOutputFileWrapper;
using tarvix::binary::PathDataReader;
using tarvix::binary::PathFileEntry;
using tarvix::binary::StationaryLocation;
using tarvix::binary::TxRxElement;

LocalPosition unknownPosition() {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan, nan};
}

// Where a location's first element stands in the local frame: its first receive element (or
// transmit element) when it has one, the other side's otherwise; NaN when neither is known or
// the point cannot be projected.
LocalPosition elementPosition(BinaryOutputFileWrapper& wrapper, const StationaryLocation* location,
                              bool receiving) {
    if (location == nullptr) {
        return unknownPosition();
    }
    const std::vector<TxRxElement>& preferred =
        receiving ? location->rxElements : location->txElements;
    const std::vector<TxRxElement>& other = receiving ? location->txElements : location->rxElements;
    const std::vector<TxRxElement>& elements = preferred.empty() ? other : preferred;
    if (elements.empty() || !elements.front().gPoint) {
        return unknownPosition();
    }
    const tarvix::binary::GeoPoint& point = *elements.front().gPoint;
    LocalPosition position;
    try {
        int8_t zone = 0;
        tarvix::GCTP::Transform* utm =
            utmZoneOf(&point, zone) ? &wrapper.utmTransformFor(zone) : nullptr;
        if (point.toCartesian(wrapper.projection(), utm, position.x, position.y, position.z)) {
            return position;
        }
    } catch (const std::exception&) {
        // A point the projections cannot reach has no position.
    }
    return unknownPosition();
}

PairDescription describePair(const PathFileEntry& entry, PathDataReader& reader) {
    PairDescription pair;
    pair.txSetId = static_cast<uint32_t>(entry.txSetId);
    pair.rxSetId = static_cast<uint32_t>(entry.rxSetId);
    pair.txPoint = entry.singlePointIndex;
    pair.kind = static_cast<int32_t>(reader.wrapper().pathKind());
    pair.txElements = reader.txElementCount();
    pair.rxElements = reader.rxElementCount();
    pair.instances = reader.instanceCount();
    pair.receiverPoints = reader.receiverPointCount();
    return pair;
}

// One pair's points × elements × instances into the form; stops at the first write that fails.
bool walkPair(const PathFileEntry& entry, PathDataReader& reader, const QString& directory,
              OutputForm& form) {
    const PairDescription pair = describePair(entry, reader);
    BinaryOutputFileWrapper& wrapper = reader.wrapper();
    if (!form.beginPair(pair, elementPosition(wrapper, wrapper.singlePointLocation(), false))) {
        return false;
    }
    for (uint32_t p = 0; p < pair.receiverPoints; ++p) {
        const std::vector<PathIdEntry> pathIds = pathIdsOfPoint(entry, directory, p);
        form.receiverPosition(p, elementPosition(wrapper, wrapper.locationOfPoint(p), true));
        if (pathIds.empty() &&
            reader.pointHoldsNoPaths(p, pair.txElements, pair.rxElements, pair.instances)) {
            continue;
        }
        for (uint16_t e = 0; e < pair.txElements; ++e) {
            for (uint16_t f = 0; f < pair.rxElements; ++f) {
                for (uint16_t i = 0; i < pair.instances; ++i) {
                    const std::vector<PathRecord> records =
                        assemblePathRecords(reader, pathIds, p, e, f, i);
                    if (!records.empty() && !form.writeCombination({p, e, f, i}, records)) {
                        return false;
                    }
                }
            }
        }
    }
    return form.endPair();
}

Hdf5FileDescription describeFile(const ResultSet& set) {
    Hdf5FileDescription description;
    description.version = versionText(true).toStdString();
    description.indexFileName = QFileInfo(set.indexFilePath).fileName().toLocal8Bit().toStdString();
    description.originLatitude = set.index.origin.latitude;
    description.originLongitude = set.index.origin.longitude;
    return description;
}

void reportWriteFailure(const Hdf5Output& output) {
    std::cout << "  Error: Unable to write HDF5 file: " << output.filePath() << std::endl;
    std::cerr << "rayfold: " << output.filePath() << ": " << output.failure() << std::endl;
}

}  // namespace

bool exportResultSetHdf5(ResultSet& set) {
    if (!set.loaded) {
        return false;
    }
    const QString directory = QDir(set.directory).canonicalPath();
    Hdf5Output output(directory.toLocal8Bit().toStdString(), describeFile(set));
    std::cout << "  Writing HDF5 file: " << output.filePath() << std::endl;
    if (!output.open()) {
        reportWriteFailure(output);
        return false;
    }
    // A pair is one reader, whichever of its path files the index lists first.
    std::set<std::tuple<int32_t, int32_t, int32_t>> exported;
    for (const PathFileEntry& entry : set.index.pathFiles) {
        if (!exported.insert({entry.txSetId, entry.rxSetId, entry.singlePointIndex}).second) {
            continue;
        }
        PairDescription named;
        named.txSetId = static_cast<uint32_t>(entry.txSetId);
        named.rxSetId = static_cast<uint32_t>(entry.rxSetId);
        named.txPoint = entry.singlePointIndex;
        std::cout << "  Processing pair: " << pairGroupName(named) << std::endl;
        // The reader's own messages are collected and dropped, as the CSV export does.
        QString diagnostics;
        PathDataReader reader(set.indexFilePath, tarvix::binary::BuildMode::BinaryIndex,
                              entry.txSetId, entry.rxSetId, entry.singlePointIndex, -1,
                              &diagnostics);
        if (!reader.isValid()) {
            return false;
        }
        if (!walkPair(entry, reader, directory, output)) {
            reportWriteFailure(output);
            return false;
        }
    }
    if (!output.commit()) {
        reportWriteFailure(output);
        return false;
    }
    return true;
}

}  // namespace rayfold
