#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tarvix::binary {

// Bytes of a file's data from offset on, held in memory already.
struct HeldBytes {
    uint64_t offset = 0;
    std::span<const uint8_t> bytes;
};

// The stored bytes of one result file, from disk or from a caller's buffer, read by absolute
// offset. Owns the file descriptor; borrows the buffer. Reads of a file go through one 64 KiB
// buffer, so that small sequential reads cost few system calls.
class RawBytes {
  public:
    RawBytes() = default;
    ~RawBytes();
    RawBytes(const RawBytes&) = delete;
    RawBytes& operator=(const RawBytes&) = delete;

    // False, with reason set, when the path cannot be opened or is no regular file. A directory
    // opens with no bytes and the reason "Is a directory", so that its reads fail.
    bool openFile(const std::string& path, std::string& reason);
    void useBuffer(std::span<const uint8_t> bytes);
    void close();

    uint64_t size() const { return size_; }
    // Modification time of the opened file (nanoseconds since the epoch); 0 for a buffer.
    int64_t modifiedTime() const { return modifiedTime_; }
    bool isFile() const { return fd_ >= 0; }

    // Up to `wanted` bytes from offset, without copying where possible; empty at the end or on a
    // system error (then errorNumber() is set). Valid until the next call.
    std::span<const uint8_t> fetch(uint64_t offset, size_t wanted);
    // Copies up to `length` bytes from offset; returns how many, fewer at the end or on error.
    size_t copy(uint64_t offset, uint8_t* destination, size_t length);
    // What is in memory without a read: the whole buffer, or what the last read of the file
    // brought into the read buffer. Valid until the next fetch, copy or close.
    HeldBytes held() const;

    int errorNumber() const { return errorNumber_; }

  private:
    // pread until length bytes or the end; -1 on error.
    int64_t readFile(uint64_t offset, uint8_t* destination, size_t length);

    int fd_ = -1;
    std::span<const uint8_t> memory_;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t bufferSize_ = 0;
    uint64_t bufferOffset_ = 0;
    size_t bufferLength_ = 0;
    uint64_t size_ = 0;
    int64_t modifiedTime_ = 0;
    int errorNumber_ = 0;
};

}  // namespace tarvix::binary
