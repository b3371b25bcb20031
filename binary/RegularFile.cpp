/*
 * Opens files for reading under a move-only descriptor owner, and words the reason a file's mode
 * makes it unfit.
 */
#include <rayfold/binary/RegularFile.h>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace tarvix::binary {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this check, self-assignment would close the descriptor and then keep its dead
    // number.
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.release();
    }
    return *this;
}

int FileDescriptor::release() {
    // Leaves -1 behind, so the destructor closes nothing and the caller must.
    return std::exchange(fd_, -1);
}

OpenedForReading openForReading(const std::string& path, int extraFlags) {
    OpenedForReading opened;
    opened.file =
        FileDescriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags));
    if (!opened.file.isOpen() || ::fstat(opened.file.get(), &opened.info) != 0) {
        // If fstat failed, the descriptor stays open in opened.file until that is destroyed.
        opened.error = errno;
    }
    return opened;
}

const char* unfitKind(mode_t mode) {
    if (S_ISREG(mode) || S_ISLNK(mode)) {
        return nullptr;
    }
    if (S_ISDIR(mode)) {
        return "is a directory";
    }
    if (S_ISFIFO(mode)) {
        return "is a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "is a socket";
    }
    // Character and block devices both end up here.
    return "is a device";
}

}  // namespace tarvix::binary
