/*
 * Builds file errors and judges which kind fits a path by probing the file system at the moment of
 * the call.
 */
#include "FileError.h"

#include <cstdio>
#include <filesystem>

namespace rayfold::python {

// The base class is initialised first, so the message is put together before file and reason are
// moved into the members.
FileError::FileError(Kind kind, std::string file, std::string reason)
    : std::runtime_error(file + ": " + reason),
      kind_(kind),
      file_(std::move(file)),
      reason_(std::move(reason)) {}

FileError fileErrorAt(const std::string& path, const std::string& reason) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return FileError(FileError::Kind::Missing, path, reason);
    }
    if (!std::filesystem::is_regular_file(path, error)) {
        return FileError(FileError::Kind::Unreadable, path, "not a regular file");
    }
    // Opening the file is the test for read permission. Directories are ruled out earlier because
    // fopen can succeed on them in read mode.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return FileError(FileError::Kind::Unreadable, path, reason);
    }
    std::fclose(file);
    return FileError(FileError::Kind::Damaged, path, reason);
}

}  // namespace rayfold::python
