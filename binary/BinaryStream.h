#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace tarvix::binary {

class Diagnostics;
class GzipChecks;

// The one handle through which every binary result file is read, from disk or from memory.
// Plain and gzip-compressed data read alike. A gzip file is checked whole when it is opened
// (every member inflated to its end, its CRC-32 and length compared), so no value is ever taken
// from damaged data: a damaged gzip file does not open. The stream also carries the format
// version of the file, set by the header reader for the record readers further down the file.
//
// Beyond the plain byte interface the stream keeps a sticky "short" flag: once a read delivers
// fewer bytes than asked, it stays set, so a reader can tell a truncated file from a good one.
// failureReason() says in plain words why the stream failed to open or first came up short.
// How a stream's data will be read: anywhere (a gzip file keeps access points, so that a seek
// inflates little), or front to back (it keeps none: memory does not grow with the file).
enum class ReadPattern { Anywhere, Forward };

class BinaryStream {
  public:
    enum Mode : int32_t { Read = 0, Write = 1 };
    enum Origin : int { FromStart = 0, FromCurrent = 1 };

    BinaryStream();
    ~BinaryStream();
    BinaryStream(const BinaryStream&) = delete;
    BinaryStream& operator=(const BinaryStream&) = delete;

    // path: narrow, local 8-bit file name. Callers test isOpen() afterwards. Reading detects
    // gzip data by its magic bytes; `compressed` only selects the form of a file opened for
    // writing. A FIFO or device does not open; a directory opens and its reads fail.
    void open(const std::string& path, int32_t mode, bool compressed);
    // Reads bytes that the caller keeps alive and unchanged while the stream is open, exactly as
    // a file holding them would read. name stands for the file in failure reasons.
    void openMemory(std::span<const uint8_t> bytes, const std::string& name = {});
    // Leaves the stream closed as a failed open of name would, with reason: for a caller that
    // knows the file is not there without asking the disk.
    void failOpen(const std::string& name, std::string reason);
    // For the opens that follow; Anywhere until set.
    void setReadPattern(ReadPattern pattern) { readPattern_ = pattern; }
    bool isOpen() const { return open_; }
    void close();

    // Closes a file opened for reading but keeps what opening it learnt (its size, its gzip
    // verdict and member starts), its position and its format version, so that resume() opens it
    // again without checking it anew. Holds no descriptor, buffer or inflater meanwhile.
    // Nothing for a closed stream, memory or write mode.
    void suspend();
    bool suspended() const { return suspended_; }
    // Opens a suspended file again; false, not open and with failureReason set, when it no
    // longer opens or its size or modification time differ from the first opening.
    bool resume();

    // Reads elementSize * count bytes; returns the number of bytes read (not elements), fewer at
    // end of file, -1 on error or in write mode. Unread destination bytes are left untouched.
    int32_t read(void* buffer, size_t elementSize, size_t count);

    // Reads one trivially copyable value; false (and the value untouched) on a short read.
    // A partial read must not leave half a value behind, so it goes through a copy.
    template <typename T>
    bool readValue(T& value) {
        T copy = value;
        if (read(&copy, sizeof(T), 1) != static_cast<int32_t>(sizeof(T))) {
            return false;
        }
        value = copy;
        return true;
    }

    // offset in uncompressed bytes; origin FromStart or FromCurrent. A position before the start
    // is refused and counts as a short read. Nothing in write mode.
    void seek(int64_t offset, int origin);
    void skip(int64_t offset) { seek(offset, FromCurrent); }

    int32_t formatVersion() const { return formatVersion_; }
    void setFormatVersion(int32_t version) { formatVersion_ = version; }

    // Where the readers of this stream's file report what they find, under name(). Not set:
    // standard output (standardOutputDiagnostics). The sink must outlive the stream's reads.
    void setDiagnostics(Diagnostics* sink) { diagnostics_ = sink; }
    // Where the checks of gzip files are shared with other streams (null: none): a file already
    // checked there opens without being inflated again. Must outlive the stream's opens.
    void shareGzipChecks(GzipChecks* checks) { gzipChecks_ = checks; }
    Diagnostics& diagnostics() const;

    int32_t mode() const { return mode_; }
    bool compressed() const { return compressed_; }
    // The path, or the name given to openMemory.
    const std::string& name() const { return name_; }

    // True once any read came up short (end of data, error, or a closed stream).
    bool shortRead() const { return shortRead_; }
    // Also forgets a reason that only said the data was cut short.
    void clearShortRead();
    // Records a short read as if `length` more bytes had been asked for here: for a reader that
    // reads only what the data holds of a longer field, so that the reason counts the field.
    void markShort(uint64_t length);

    // Why the stream did not open, or why a read first came up short: "No such file or
    // directory", "CRC mismatch in member 1", "cut short: 4,000 of 5,236 bytes" (the data holds
    // 4,000 bytes, the read needed them up to 5,236). Empty while nothing failed; kept until the
    // next open.
    const std::string& failureReason() const { return reason_; }

    // Current position in the uncompressed data; -1 when not open.
    int64_t position() const;
    // Size of the uncompressed data; 0 when not open for reading.
    uint64_t dataSize() const;

    // Bytes left to read (0 at or past the end, or when not open for reading). Always known:
    // a gzip file's size is learnt when it is opened.
    std::optional<uint64_t> remainingBytes() const;

    // How many elements of elementSize a list of `count` may reserve before reading: never more
    // than the data can hold.
    size_t boundedCount(uint64_t count, size_t elementSize) const;

  private:
    struct Source;

    ReadPattern readPattern_ = ReadPattern::Anywhere;

    void startReading();
    // Serves a read from held_ when it lies wholly inside; false when the source must read.
    bool readHeld(void* buffer, size_t elementSize, size_t count);
    // Takes what the source holds now.
    void lookAtHeld();
    void forgetHeld() {
        heldOffset_ = 0;
        held_ = {};
    }
    // Checks the gzip data whole, or takes the check another stream made of the same file.
    bool checkGzip();
    void noteShortRead(uint64_t start, uint64_t wanted, const std::string& error);

    std::unique_ptr<Source> source_;
    int32_t formatVersion_ = 0;
    bool open_ = false;
    bool suspended_ = false;
    int32_t mode_ = Read;
    bool compressed_ = false;
    bool shortRead_ = false;
    std::string name_;
    std::string reason_;
    bool reasonIsShortRead_ = false;
    uint64_t position_ = 0;
    // The data from heldOffset_ on that the source holds in memory already (a held file whole, a
    // file's read buffer, a gzip file's last inflated chunk): most reads are of a few bytes
    // inside it, and are copied from it directly. Empty whenever the source may have moved on.
    uint64_t heldOffset_ = 0;
    std::span<const uint8_t> held_;
    Diagnostics* diagnostics_ = nullptr;
    GzipChecks* gzipChecks_ = nullptr;
};

}  // namespace tarvix::binary
