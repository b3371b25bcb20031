#include "ResultSetFile.h"

#include <filesystem>
#include <vector>

#include <rayfold/binary/BinaryStream.h>

#include "FileError.h"

namespace rayfold::python {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> indexFilesIn(const fs::path& directory) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 8 && name.ends_with(".bin.idx")) {
            found.push_back(entry.path());
        }
    }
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

}  // namespace

ResultSetFile loadResultSetFile(const std::string& directory) {
    ResultSetFile set;
    const fs::path absolute = fs::absolute(directory);
    set.directory = absolute.string();
    set.indexPath = singleIndexFile(absolute).string();
    tarvix::binary::BinaryStream stream;
    if (!fs::is_regular_file(set.indexPath)) {
        throw FileError(FileError::Kind::Unreadable, set.indexPath, "not a regular file");
    }
    stream.open(set.indexPath, tarvix::binary::BinaryStream::Read, false);
    if (!stream.isOpen()) {
        throw openFailure(set.indexPath, "cannot be opened for reading");
    }
    tarvix::binary::readBinaryIndex(stream, set.index);
    if (stream.shortRead()) {
        throw FileError(FileError::Kind::Damaged, set.indexPath,
                        "the file ends before the last entry of its lists");
    }
    return set;
}

}  // namespace rayfold::python
