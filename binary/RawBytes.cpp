#include <rayfold/binary/RawBytes.h>

#include <rayfold/binary/RegularFile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvix::binary {

namespace {
// Large enough that sequential reads of big path files cost few system calls, small enough that a
// pair split into many open path files stays light.
constexpr size_t kReadBufferBytes = 64 * 1024;
}  // namespace

RawBytes::~RawBytes() {
    close();
}

bool RawBytes::openFile(const std::string& path, std::string& reason) {
    close();
    OpenedForReading opened = openForReading(path);
    if (opened.error != 0) {
        reason = std::strerror(opened.error);
        return false;
    }
    const struct stat& info = opened.info;
    fd_ = opened.file.release();
    if (opened.isDirectory()) {
        reason = std::strerror(EISDIR);
        return true;
    }
    if (!opened.isRegular()) {
        reason = kNotARegularFile;
        close();
        return false;
    }
    size_ = static_cast<uint64_t>(info.st_size);
    modifiedTime_ = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
    // No larger than the file: reads never go past the size found here, and most of the files
    // a pair opens (index, locations, antennas) are a few hundred bytes. Not zero-filled: only
    // bytes read into it are ever looked at.
    bufferSize_ = static_cast<size_t>(std::min<uint64_t>(kReadBufferBytes, size_));
    buffer_ = std::make_unique_for_overwrite<uint8_t[]>(bufferSize_);
    return true;
}

void RawBytes::useBuffer(std::span<const uint8_t> bytes) {
    close();
    memory_ = bytes;
    size_ = bytes.size();
}

void RawBytes::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    memory_ = {};
    buffer_.reset();
    bufferSize_ = 0;
    bufferOffset_ = 0;
    bufferLength_ = 0;
    size_ = 0;
    modifiedTime_ = 0;
    errorNumber_ = 0;
}

int64_t RawBytes::readFile(uint64_t offset, uint8_t* destination, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t got =
            ::pread(fd_, destination + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            errorNumber_ = errno;
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

std::span<const uint8_t> RawBytes::fetch(uint64_t offset, size_t wanted) {
    if (offset >= size_ || wanted == 0) {
        return {};
    }
    const size_t inData = static_cast<size_t>(std::min<uint64_t>(wanted, size_ - offset));
    if (fd_ < 0) {
        return memory_.subspan(static_cast<size_t>(offset), inData);
    }
    const bool buffered = offset >= bufferOffset_ && offset < bufferOffset_ + bufferLength_;
    if (!buffered) {
        const size_t length = static_cast<size_t>(std::min<uint64_t>(bufferSize_, size_ - offset));
        const int64_t got = readFile(offset, buffer_.get(), length);
        bufferOffset_ = offset;
        bufferLength_ = got < 0 ? 0 : static_cast<size_t>(got);
    }
    const size_t start = static_cast<size_t>(offset - bufferOffset_);
    const size_t available = bufferLength_ > start ? bufferLength_ - start : 0;
    return std::span<const uint8_t>(buffer_.get() + start, std::min(available, inData));
}

HeldBytes RawBytes::held() const {
    if (fd_ < 0) {
        return {0, memory_};
    }
    return {bufferOffset_, std::span<const uint8_t>(buffer_.get(), bufferLength_)};
}

size_t RawBytes::copy(uint64_t offset, uint8_t* destination, size_t length) {
    if (offset >= size_) {
        return 0;
    }
    length = static_cast<size_t>(std::min<uint64_t>(length, size_ - offset));
    size_t done = 0;
    while (done < length) {
        const uint64_t at = offset + done;
        const bool buffered =
            fd_ < 0 || (at >= bufferOffset_ && at < bufferOffset_ + bufferLength_);
        if (!buffered && length - done >= bufferSize_) {
            // What the buffer does not hold of a large read goes straight to the destination.
            const int64_t got = readFile(at, destination + done, length - done);
            return done + (got < 0 ? 0 : static_cast<size_t>(got));
        }
        const std::span<const uint8_t> piece = fetch(at, length - done);
        if (piece.empty()) {
            break;
        }
        std::memcpy(destination + done, piece.data(), piece.size());
        done += piece.size();
    }
    return done;
}

}  // namespace tarvix::binary
