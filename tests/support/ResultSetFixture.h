/*
 * Writes small result sets to disk and keeps the binary index that describes them. The add methods
 * for single files build the content, save it under the directory and append an entry to the
 * shared index_, while the list methods append the entry alone. Entries keep the order of the
 * calls. The index reaches the disk when saveIndex is called, so that call belongs after all
 * additions and after any edits made through index().
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "writer/AntennaWriter.h"
#include "writer/ByteWriter.h"
#include "writer/IndexWriter.h"
#include "writer/InstancesWriter.h"
#include "writer/LocationWriter.h"
#include "writer/PathResultsWriter.h"
#include <rayfold/binary/AntennaData.h>
#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/Instances.h>
#include <rayfold/binary/Locations.h>

namespace rayfold::test {

// Writes a result set into a directory file by file and lists every file in its binary index,
// so that a test states only what differs from a complete set.
class ResultSetWriter {
  public:
    explicit ResultSetWriter(std::string directory) : dir_(std::move(directory)) {
        index_.origin.latitude = 40.0;
        index_.origin.longitude = -105.0;
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // Hands out the live index, so a test can change or remove entries before saveIndex writes
    // them.
    tarvix::binary::BinaryIndex& index() { return index_; }

    // A stationary set of points start..stop, one Cartesian tx and rx element per location; the
    // rx element of location k lies at x = 10 * (start + k) + xOffset.
    static tarvix::binary::StationaryLocations stationarySet(uint32_t start, uint32_t stop,
                                                             double xOffset = 0.0) {
        tarvix::binary::StationaryLocations set(tarvix::binary::Cartesian);
        set.startPoint = start;
        set.stopPoint = stop;
        set.txElementCount = 1;
        set.rxElementCount = 1;
        // Both ends are included: 2 to 4 gives three locations. A stop below start gives none, and
        // stop must stay below the largest uint32_t value, or the condition would hold forever.
        for (uint32_t p = start; p <= stop; ++p) {
            set.locationValues.push_back(0.0);
            tarvix::binary::StationaryLocation location(tarvix::binary::Cartesian);
            location.pointId = static_cast<int32_t>(p);
            location.txElements.emplace_back(tarvix::binary::Cartesian);
            location.rxElements.emplace_back(tarvix::binary::Cartesian);
            // The element holds its point through a more general type. Casting to a reference
            // throws std::bad_cast if the point is not Cartesian, where a pointer cast would give
            // null.
            auto& point =
                dynamic_cast<tarvix::binary::CartesianPoint&>(*location.rxElements[0].gPoint);
            // The position follows the point number, not the place in the set: a set starting at 3
            // with offset 0.5 begins at x = 30.5. Different offsets let a test tell apart two
            // files that cover the same points.
            point.x = 10.0 * p + xOffset;
            set.locations.push_back(location);
        }
        return set;
    }

    void addStationary(const std::string& name, int32_t txSetId, int32_t rxSetId,
                       int32_t locationSetId, uint32_t start, uint32_t stop, char typeChar = 's',
                       double xOffset = 0.0) {
        tarvix::writer::saveFile(path(name), tarvix::writer::stationaryLocationsBytes(
                                                 stationarySet(start, stop, xOffset),
                                                 tarvix::writer::PreambleForm::Current));
        listLocation(name, txSetId, rxSetId, locationSetId, typeChar);
    }

    void addTimeSeries(const std::string& name, int32_t txSetId, int32_t rxSetId,
                       int32_t locationSetId, float startTime, float stopTime) {
        // The set carries a time span but no locations, which is enough for tests that look at the
        // times alone.
        tarvix::binary::TimeSeriesLocations set(tarvix::binary::Cartesian);
        set.startTime = startTime;
        set.stopTime = stopTime;
        tarvix::writer::saveFile(path(name), tarvix::writer::timeSeriesLocationsBytes(
                                                 set, tarvix::writer::PreambleForm::Current));
        listLocation(name, txSetId, rxSetId, locationSetId, 't');
    }

    // Adds an entry without touching the disk, so a test can list a file that does not exist or
    // that it wrote itself.
    void listLocation(const std::string& name, int32_t txSetId, int32_t rxSetId,
                      int32_t locationSetId, char typeChar) {
        tarvix::binary::LocationFileEntry entry;
        entry.fileName = name;
        entry.txSetId = txSetId;
        entry.rxSetId = rxSetId;
        entry.locationSetId = locationSetId;
        entry.typeChar = typeChar;
        index_.locationFiles.push_back(entry);
    }

    void addInstances(const std::string& name, size_t records) {
        tarvix::binary::Instances set;
        for (size_t k = 0; k < records; ++k) {
            tarvix::binary::InstanceRecord record;
            // Temperatures of 15, 16, 17 and so on make the records distinguishable by position.
            record.temperature = 15.0 + static_cast<double>(k);
            set.instances.push_back(record);
        }
        tarvix::writer::saveFile(
            path(name), tarvix::writer::instancesBytes(set, tarvix::writer::PreambleForm::Current));
        index_.instanceFiles.push_back(name);
    }

    // One entry per value of inputPower (role 't') or rxPowerFactor (role 'r').
    void addAntenna(const std::string& name, char role, uint32_t setId,
                    const std::vector<double>& values = {1.0}) {
        tarvix::binary::AntennaData antenna(tarvix::binary::Cartesian);
        antenna.role = role;
        antenna.setId = setId;
        // The two counts describe a grid of 1 by values.size(), and the lists filled below get one
        // entry per value to match it.
        antenna.firstCount = 1;
        antenna.secondCount = static_cast<uint32_t>(values.size());
        for (double value : values) {
            // The role picks one of the two power lists, and the other stays empty. Any role but
            // 't' is treated as the receiving side.
            antenna.gainFactor.push_back(1.0);
            (role == 't' ? antenna.inputPower : antenna.rxPowerFactor).push_back(value);
            antenna.frequency.push_back(1e9);
            antenna.levelDb.push_back(0.0);
            antenna.scale.push_back(1.0);
        }
        tarvix::writer::saveFile(path(name), tarvix::writer::antennaBytes(
                                                 antenna, tarvix::writer::PreambleForm::Current));
        // The entry carries the file name alone; role and set identifier are stored in the antenna
        // file itself.
        tarvix::binary::AntennaFileEntry entry;
        entry.fileName = name;
        index_.antennaFiles.push_back(entry);
    }

    // A path results file of receiver points first..first + points.size() - 1.
    void addPaths(const std::string& name, int32_t txSetId, int32_t rxSetId, int32_t kind,
                  tarvix::writer::PathResultsDescription file, int32_t singlePointIndex = 0,
                  char typeChar = 's', bool gzip = false) {
        // Overwrites the kind in the description, so that the file and its index entry agree. The
        // description was passed by value, so the caller's own is unchanged and can be used for
        // another kind.
        file.kindCode = static_cast<uint16_t>(kind);
        tarvix::writer::saveFile(path(name), tarvix::writer::pathResultsBytes(file), gzip);
        listPaths(name, txSetId, rxSetId, kind, singlePointIndex, typeChar);
    }

    // Lists a path file without writing it. Used directly, it can give an entry whose kind or sets
    // differ from what the file holds, or one with no file behind it.
    void listPaths(const std::string& name, int32_t txSetId, int32_t rxSetId, int32_t kind,
                   int32_t singlePointIndex = 0, char typeChar = 's') {
        tarvix::binary::PathFileEntry entry;
        entry.fileName = name;
        entry.txSetId = txSetId;
        entry.rxSetId = rxSetId;
        entry.singlePointIndex = singlePointIndex;
        entry.kind = kind;
        entry.typeChar = typeChar;
        index_.pathFiles.push_back(entry);
    }

    // Saves the index as it stands at this call and returns the full path, ready for opening a
    // reader. Entries added later need another call.
    std::string saveIndex(const std::string& name = "set.bin.idx") {
        tarvix::writer::saveFile(
            path(name), tarvix::writer::indexBytes(index_, tarvix::writer::PreambleForm::Current));
        return path(name);
    }

    // Points first..first + count - 1, each with one path per entry of pathIds. Path k of point
    // p: power 1e-6 (p + 1) (k + 1)^2 W, phase 0.5 i rad for instance i, time (k + 1) us,
    // aoaPhi 0.001 x element pair, aoaTheta 0.01 k, aodPhi 0.1, aodTheta 0.2.
    static tarvix::writer::PathResultsDescription pathFile(uint32_t first, uint32_t count,
                                                           std::vector<uint32_t> pathIds = {1},
                                                           uint16_t nTx = 1, uint16_t nRx = 1,
                                                           uint16_t nInst = 1) {
        tarvix::writer::PathResultsDescription file;
        file.firstPoint = first;
        file.txElementCount = nTx;
        file.rxElementCount = nRx;
        file.instanceCount = nInst;
        // The end is excluded: first = 2 and count = 3 give points 2, 3 and 4. The description
        // stores just the first number, so a point's number follows from its position in points,
        // and none may be left out.
        for (uint32_t p = first; p < first + count; ++p) {
            std::vector<tarvix::writer::PathDescription> paths;
            for (size_t k = 0; k < pathIds.size(); ++k) {
                tarvix::writer::PathDescription path;
                path.pathId = pathIds[k];
                // Numbered by position, not by pathId, so paths that share an identifier still
                // differ: the first has 100, the second 101.
                path.sourceId = 100 + static_cast<uint32_t>(k);
                // One entry per element pair, nTx * nRx in all; 2 by 3 elements give pairs 0 to 5,
                // with aoaPhi from 0 to 0.005.
                for (int pair = 0; pair < nTx * nRx; ++pair) {
                    tarvix::writer::PathElementValues element;
                    element.aoaPhi = 0.001 * pair;
                    element.aoaTheta = 0.01 * static_cast<double>(k);
                    element.aodPhi = 0.1;
                    element.aodTheta = 0.2;
                    for (int i = 0; i < nInst; ++i) {
                        const double n = static_cast<double>(k + 1);
                        // Point 1, third path (k = 2), instance 1: n is 3, so the power is 1e-6 *
                        // 2 * 9 = 1.8e-5 W, the phase 0.5 rad and the time 3e-6 s. Point, path and
                        // instance each alter some value, so a read at the wrong index shows up.
                        element.instances.push_back({1e-6 * (p + 1) * (n * n), 0.5 * i, 1e-6 * n});
                    }
                    path.elements.push_back(element);
                }
                paths.push_back(path);
            }
            file.points.push_back(paths);
        }
        return file;
    }

    // A complete kind 1 set: tx set 1 (single-point side of one location), rx set 2 with
    // points 0..pointCount-1 in one stationary file, one instance, both antennas. The path
    // files are up to the test.
    void addPointToSetBase(uint32_t pointCount) {
        // pointCount must be at least 1, because 0 - 1 wraps to 4294967295 in unsigned arithmetic.
        // Each location file names its own set twice, as its side's set and as the location set,
        // and leaves the opposite side at 0.
        addStationary("rx.sloc", 0, 2, 2, 0, pointCount - 1);
        addStationary("tx.sloc", 1, 0, 1, 0, 0);
        addInstances("set.inst", 1);
        // The set identifiers 1 and 2 repeat those of the location files above, so path files
        // added by the test should use tx set 1 and rx set 2.
        addAntenna("tx.ant", 't', 1);
        addAntenna("rx.ant", 'r', 2);
    }

  private:
    std::string dir_;
    tarvix::binary::BinaryIndex index_;
};

}  // namespace rayfold::test
