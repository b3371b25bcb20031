/*
 * Finds the one binary index of a results directory, reads it, and separately test-reads the files
 * that index lists. loadResultSetFile makes the path absolute, has singleIndexFile settle on one
 * index or throw, then fills the index and the shared load from it. checkListedFiles works on that
 * result, joining its directory with the listed names, so it has to come second. Both detect
 * truncation alike: the reader runs to its end first, then the stream is asked whether it came up
 * short.
 */
#include "ResultSetFile.h"

#include <filesystem>
#include <vector>

#include <rayfold/binary/AntennaData.h>
#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/Instances.h>
#include <rayfold/binary/Locations.h>

#include "FileError.h"

namespace rayfold::python {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> indexFilesIn(const fs::path& directory) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        // The suffix itself has 8 characters, so a file called just ".bin.idx" is passed over
        // while "a.bin.idx" counts.
        if (name.size() > 8 && name.ends_with(".bin.idx")) {
            found.push_back(entry.path());
        }
    }
    // When the directory cannot be opened the iterator starts at its end and the loop sees
    // nothing. Without this check that would look like a directory holding no index.
    if (error) {
        throw FileError(FileError::Kind::Unreadable, directory.string(),
                        "cannot be listed: " + error.message());
    }
    return found;
}

fs::path singleIndexFile(const fs::path& directory) {
    std::error_code error;
    if (!fs::exists(directory, error)) {
        throw FileError(FileError::Kind::Missing, directory.string(), "no such directory");
    }
    if (!fs::is_directory(directory, error)) {
        throw FileError(FileError::Kind::Unreadable, directory.string(), "not a directory");
    }
    const std::vector<fs::path> found = indexFilesIn(directory);
    if (found.empty()) {
        throw FileError(FileError::Kind::Missing, directory.string(),
                        "holds no binary index file (*.bin.idx)");
    }
    if (found.size() > 1) {
        throw FileError(FileError::Kind::Unreadable, directory.string(),
                        "holds " + std::to_string(found.size()) +
                            " binary index files (*.bin.idx); expecting exactly 1");
    }
    return found.front();
}

// Reads the file at path with read(stream); throws when the data ends before the reader does.
template <typename Read>
void checkWhole(const std::string& path, tarvix::binary::Diagnostics& diagnostics, Read read) {
    tarvix::binary::BinaryStream stream;
    stream.setDiagnostics(&diagnostics);
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return;
    }
    stream.open(path, tarvix::binary::BinaryStream::Read, false);
    if (!stream.isOpen()) {
        return;
    }
    read(stream);
    if (stream.shortRead()) {
        throw FileError(FileError::Kind::Damaged, path, "the file ends inside its data");
    }
}

}  // namespace

void checkListedFiles(const ResultSetFile& set, tarvix::binary::Diagnostics& diagnostics) {
    using namespace tarvix::binary;
    for (const LocationFileEntry& entry : set.index.locationFiles) {
        checkWhole(set.directory + "/" + entry.fileName, diagnostics, [&](BinaryStream& stream) {
            // Only 't' selects the time series layout; any other character is read as stationary.
            // The objects are dropped at once, since what counts is how far the stream got.
            if (entry.typeChar == 't') {
                TimeSeriesLocations locations(0);
                stream >> locations;
            } else {
                StationaryLocations locations(0);
                stream >> locations;
            }
        });
    }
    for (const std::string& name : set.index.instanceFiles) {
        checkWhole(set.directory + "/" + name, diagnostics, [](BinaryStream& stream) {
            Instances instances;
            stream >> instances;
        });
    }
    for (const AntennaFileEntry& entry : set.index.antennaFiles) {
        checkWhole(set.directory + "/" + entry.fileName, diagnostics, [](BinaryStream& stream) {
            AntennaData antenna(stream);
            stream >> antenna;
        });
    }
}

ResultSetFile loadResultSetFile(const std::string& directory,
                                tarvix::binary::Diagnostics& diagnostics) {
    ResultSetFile set;
    // Made absolute first, so that the stored paths still hold if the process later changes its
    // working directory.
    const fs::path absolute = fs::absolute(directory);
    set.directory = absolute.string();
    set.indexPath = singleIndexFile(absolute).string();
    tarvix::binary::BinaryStream stream;
    stream.setDiagnostics(&diagnostics);
    // indexFilesIn goes by name alone, so a directory called "x.bin.idx" gets as far as here and
    // is turned away.
    if (!fs::is_regular_file(set.indexPath)) {
        throw FileError(FileError::Kind::Unreadable, set.indexPath, "not a regular file");
    }
    stream.open(set.indexPath, tarvix::binary::BinaryStream::Read, false);
    if (!stream.isOpen()) {
        throw fileErrorAt(set.indexPath, "cannot be opened for reading");
    }
    tarvix::binary::readBinaryIndex(stream, set.index);
    if (stream.shortRead()) {
        throw FileError(FileError::Kind::Damaged, set.indexPath,
                        "the file ends before the last entry of its lists");
    }
    // Built last: an index that is missing, unopenable or cut short has thrown by now.
    set.load = std::make_shared<const tarvix::binary::DirectoryLoad>(
        QString::fromLocal8Bit(set.indexPath.c_str()));
    return set;
}

}  // namespace rayfold::python
