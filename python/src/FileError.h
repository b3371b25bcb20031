#pragma once

#include <stdexcept>
#include <string>

namespace rayfold::python {

// A failure tied to one file; becomes rayfold.MissingFileError, UnreadableFileError or
// DamagedFileError with the file and the reason as attributes.
class FileError : public std::runtime_error {
  public:
    enum class Kind { Missing, Unreadable, Damaged };

    FileError(Kind kind, std::string file, std::string reason);

    Kind kind() const { return kind_; }
    const std::string& file() const { return file_; }
    const std::string& reason() const { return reason_; }

  private:
    Kind kind_;
    std::string file_;
    std::string reason_;
};

// A file the readers found at fault: missing when nothing is at path, unreadable when something
// is but cannot be opened as a file, damaged otherwise.
FileError fileErrorAt(const std::string& path, const std::string& reason);

}  // namespace rayfold::python
