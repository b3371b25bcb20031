#pragma once

#include <string>

#include <sys/stat.h>

namespace tarvix::binary {

// Data files are read and replaced only when they are regular files: a FIFO would wait for a
// writer, a device never ends and a socket cannot be opened at all.

// Owns one descriptor; -1 holds none.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    int release();

  private:
    int fd_ = -1;
};

// A file opened for reading and what fstat says of it.
struct OpenedForReading {
    FileDescriptor file;  // not open when the open failed
    int error = 0;        // errno of the failed open or fstat; 0 when both held
    struct stat info {};

    bool isRegular() const { return error == 0 && S_ISREG(info.st_mode); }
    bool isDirectory() const { return error == 0 && S_ISDIR(info.st_mode); }
};

// Opens without blocking, so that a FIFO is refused by its mode instead of waiting for a writer.
// extraFlags are added to O_RDONLY | O_NONBLOCK | O_CLOEXEC.
OpenedForReading openForReading(const std::string& path, int extraFlags = 0);

// The reason given for a file that is not regular.
inline constexpr const char* kNotARegularFile = "not a regular file";

// What a mode other than a regular file or a link is ("is a directory", "is a FIFO", "is a
// socket", "is a device"); nullptr for a regular file or a link.
const char* unfitKind(mode_t mode);

}  // namespace tarvix::binary
