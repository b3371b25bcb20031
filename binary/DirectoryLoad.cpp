/*
 * Reads a results directory's index when the object is built, and each file the index lists when
 * an accessor first asks for it. An accessor hands its slot a function that opens the file, from
 * the held files or from disk, and gathers the value, the open failure and the reader's reports
 * into one ListedRead. Later callers, on whichever thread, get a reference to that same result. A
 * position passed to an accessor must lie within the matching list of index().
 */
#include <rayfold/binary/DirectoryLoad.h>

#include <QDir>
#include <QFileInfo>

#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/GzipChecks.h>
#include <rayfold/binary/HeldFiles.h>
#include <rayfold/binary/StationaryLocationCursor.h>

namespace tarvix::binary {

namespace {

std::string local8Bit(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// Opens path with a sink that keeps what the stream and its reader report, and reads a value
// from the open stream with readValue.
template <typename Value, typename ReadValue>
ListedRead<Value> readListed(const QString& path, const HeldFiles* held, ReadValue&& readValue) {
    ListedRead<Value> read;
    // The log stands outside the inner block because the stream reports into it. The stream is
    // destroyed at the end of that block, before the entries are copied, so the copy holds
    // whatever was reported up to then.
    DiagnosticLog log;
    {
        BinaryStream stream;
        stream.setDiagnostics(&log);
        openForReading(stream, local8Bit(path), held);
        read.opened = stream.isOpen();
        if (read.opened) {
            // Damage met while reading does not clear opened: once the stream is open, trouble
            // with the content shows only in the diagnostics.
            read.value.emplace(readValue(stream));
        } else {
            read.failureReason = stream.failureReason();
        }
    }
    read.diagnostics = log.entries();
    return read;
}

ListedRead<BinaryIndex> readIndex(const QString& indexPath, const HeldFiles* held) {
    ListedRead<BinaryIndex> read;
    // Made before the file is opened, so that the constructor can dereference it and take the list
    // sizes even when the index does not open.
    read.value.emplace();
    DiagnosticLog log;
    {
        BinaryStream stream;
        stream.setDiagnostics(&log);
        openForReading(stream, local8Bit(QFileInfo(indexPath).absoluteFilePath()), held);
        // An index that cannot be read in full lists files that are not the set's.
        read.opened = stream.isOpen() && readBinaryIndex(stream, *read.value);
        if (!read.opened) {
            read.failureReason = stream.failureReason();
        }
    }
    read.diagnostics = log.entries();
    return read;
}

template <typename Set>
Set readWhole(BinaryStream& stream) {
    Set set(0);
    stream >> set;
    return set;
}

}  // namespace

DirectoryLoad::DirectoryLoad(const QString& indexPath) : DirectoryLoad(indexPath, nullptr) {}

// Members are initialised in the order the header declares them, and the steps rely on it: held_
// takes the pointer, readIndex opens through held_, and the slots are then counted from the lists
// that were read. An index that failed part-way still has a slot for each entry it did list.
DirectoryLoad::DirectoryLoad(const QString& indexPath, std::shared_ptr<const HeldFiles> held)
    : held_(std::move(held)),
      indexPath_(indexPath),
      // Held files are named as given: the disk has no say in what they are called.
      directory_(held_ ? QFileInfo(indexPath).absolutePath()
                       : QFileInfo(indexPath).absoluteDir().canonicalPath()),
      index_(readIndex(indexPath, held_.get())),
      pathEntries_(index_.value->pathFiles),
      stationaryHeads_(index_.value->locationFiles.size()),
      stationaryLocations_(index_.value->locationFiles.size()),
      timeSeriesLocations_(index_.value->locationFiles.size()),
      instances_(index_.value->instanceFiles.size()),
      antennas_(index_.value->antennaFiles.size()),
      gzipChecks_(std::make_unique<GzipChecks>()) {}

// Defined here, where GzipChecks is a complete type, as the unique_ptr needs in order to delete
// it.
DirectoryLoad::~DirectoryLoad() = default;

QString DirectoryLoad::listedPath(const std::string& name) const {
    return directory_ + "/" +
           QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size()));
}

const ListedRead<StationaryHead>& DirectoryLoad::stationaryHead(size_t locationFile) const {
    // The function runs under std::call_once: a second thread asking for the same file waits for
    // the first, while other files have flags of their own. If it throws, the slot stays unread
    // and the next caller tries again.
    return stationaryHeads_.get(locationFile, [&] {
        // Read through to the end, so that a damaged file shows, but one location at a time.
        ListedRead<StationaryHead> read;
        DiagnosticLog log;
        {
            StationaryLocationCursor cursor(
                local8Bit(listedPath(index().locationFiles[locationFile].fileName)), log,
                heldFiles());
            read.opened = cursor.stream().isOpen();
            if (read.opened) {
                const size_t count = cursor.readToEnd();
                read.value.emplace(StationaryHead{cursor.head(), count});
            } else {
                read.failureReason = cursor.stream().failureReason();
            }
        }
        read.diagnostics = log.entries();
        return read;
    });
}

const ListedRead<StationaryLocations>& DirectoryLoad::stationaryLocations(
    size_t locationFile) const {
    // These slots are separate from those of stationaryHead, so a file asked for in both ways is
    // read twice.
    return stationaryLocations_.get(locationFile, [&] {
        return readListed<StationaryLocations>(
            listedPath(index().locationFiles[locationFile].fileName), heldFiles(),
            readWhole<StationaryLocations>);
    });
}

const ListedRead<TimeSeriesLocations>& DirectoryLoad::timeSeriesLocations(
    size_t locationFile) const {
    return timeSeriesLocations_.get(locationFile, [&] {
        return readListed<TimeSeriesLocations>(
            listedPath(index().locationFiles[locationFile].fileName), heldFiles(),
            readWhole<TimeSeriesLocations>);
    });
}

const ListedRead<Instances>& DirectoryLoad::instances(size_t instanceFile) const {
    return instances_.get(instanceFile, [&] {
        return readListed<Instances>(listedPath(index().instanceFiles[instanceFile]), heldFiles(),
                                     [](BinaryStream& stream) {
                                         Instances set;
                                         stream >> set;
                                         return set;
                                     });
    });
}

const ListedRead<AntennaData>& DirectoryLoad::antenna(size_t antennaFile) const {
    return antennas_.get(antennaFile, [&] {
        return readListed<AntennaData>(listedPath(index().antennaFiles[antennaFile].fileName),
                                       heldFiles(), [](BinaryStream& stream) {
                                           AntennaData antenna(stream);
                                           stream >> antenna;
                                           return antenna;
                                       });
    });
}

}  // namespace tarvix::binary
