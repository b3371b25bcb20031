#include <rayfold/binary/BinaryStream.h>

#include <algorithm>
#include <limits>

#include <sys/stat.h>

#include <rayfold/binary/Diagnostics.h>

namespace tarvix::binary {

namespace {
// Large enough that sequential reads of big path files cost few system calls, small enough that a
// pair split into many open path files stays light (zlib keeps about three times this per stream).
constexpr unsigned kReadBufferBytes = 64 * 1024;
// Entries reserved up front when the remaining size cannot be known; lists grow past it as
// elements are actually read.
constexpr size_t kUnknownSizeReserve = 4096;
}  // namespace

BinaryStream::~BinaryStream() {
    close();
}

void BinaryStream::open(const std::string& path, int32_t mode, bool compressed) {
    close();
    mode_ = mode;
    compressed_ = compressed;
    open_ = false;
    shortRead_ = false;
    fileSize_ = -1;
    name_ = path;
    if (mode == Write) {
        if (compressed) {
            gz_ = gzopen(path.c_str(), "wb");
        } else {
            plain_ = std::fopen(path.c_str(), "wb");
        }
    } else {
        struct stat info {};
        const bool known = ::stat(path.c_str(), &info) == 0;
        // A FIFO would block the open and a device never ends: neither is a result file.
        if (known && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
            return;
        }
        gz_ = gzopen(path.c_str(), "rb");
        if (gz_ != nullptr) {
            gzbuffer(gz_, kReadBufferBytes);
            if (known && S_ISREG(info.st_mode)) {
                fileSize_ = static_cast<int64_t>(info.st_size);
            }
        }
    }
    open_ = gz_ != nullptr || plain_ != nullptr;
}

Diagnostics& BinaryStream::diagnostics() const {
    return diagnostics_ != nullptr ? *diagnostics_ : standardOutputDiagnostics();
}

void BinaryStream::close() {
    if (gz_ != nullptr) {
        gzclose(gz_);
        gz_ = nullptr;
    }
    if (plain_ != nullptr) {
        std::fclose(plain_);
        plain_ = nullptr;
    }
}

int32_t BinaryStream::read(void* buffer, size_t elementSize, size_t count) {
    if (mode_ == Write) {
        return -1;
    }
    const uint64_t wanted = static_cast<uint64_t>(elementSize) * count;
    if (gz_ == nullptr || wanted > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        shortRead_ = true;
        return -1;
    }
    if (wanted == 0) {
        return 0;
    }
    const int result = gzread(gz_, buffer, static_cast<unsigned>(wanted));
    if (result < 0 || static_cast<uint64_t>(result) < wanted) {
        shortRead_ = true;
    }
    return result;
}

void BinaryStream::seek(int64_t offset, int origin) {
    if (mode_ == Write || gz_ == nullptr) {
        return;
    }
    if (origin == FromStart && offset < 0) {
        shortRead_ = true;
        return;
    }
    gzseek64(gz_, offset, origin == FromStart ? SEEK_SET : SEEK_CUR);
}

int64_t BinaryStream::position() const {
    if (gz_ == nullptr) {
        return -1;
    }
    return gztell64(gz_);
}

std::optional<uint64_t> BinaryStream::remainingBytes() const {
    if (gz_ == nullptr || mode_ == Write) {
        return 0;
    }
    if (fileSize_ < 0 || !gzdirect(gz_)) {
        return std::nullopt;
    }
    const int64_t here = gztell64(gz_);
    if (here < 0 || here >= fileSize_) {
        return 0;
    }
    return static_cast<uint64_t>(fileSize_ - here);
}

size_t BinaryStream::boundedCount(uint64_t count, size_t elementSize) const {
    const auto remaining = remainingBytes();
    const uint64_t cap = remaining ? *remaining / std::max<size_t>(elementSize, 1)
                                   : static_cast<uint64_t>(kUnknownSizeReserve);
    return static_cast<size_t>(std::min(count, cap));
}

}  // namespace tarvix::binary
