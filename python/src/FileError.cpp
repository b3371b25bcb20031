#include "FileError.h"

#include <filesystem>

namespace rayfold::python {

FileError::FileError(Kind kind, std::string file, std::string reason)
    : std::runtime_error(file + ": " + reason),
      kind_(kind),
      file_(std::move(file)),
      reason_(std::move(reason)) {}

FileError openFailure(const std::string& path, const std::string& reason) {
    std::error_code error;
    const bool missing = !std::filesystem::exists(path, error);
    return FileError(missing ? FileError::Kind::Missing : FileError::Kind::Unreadable, path,
                     reason);
}

}  // namespace rayfold::python
