#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include <zlib.h>

namespace tarvix::binary {

class Diagnostics;

// The one handle through which every binary result file is read. Reads go through zlib's gzip
// interface, so plain and gzip-compressed files read alike. The stream also carries the format
// version of the file, set by the header reader for the record readers further down the file.
//
// Beyond the plain byte interface the stream keeps a sticky "short" flag: once a read delivers
// fewer bytes than asked, it stays set, so a reader can tell a truncated file from a good one.
class BinaryStream {
  public:
    enum Mode : int32_t { Read = 0, Write = 1 };
    enum Origin : int { FromStart = 0, FromCurrent = 1 };

    BinaryStream() = default;
    ~BinaryStream();
    BinaryStream(const BinaryStream&) = delete;
    BinaryStream& operator=(const BinaryStream&) = delete;

    // path: narrow, local 8-bit file name. Callers test isOpen() afterwards.
    void open(const std::string& path, int32_t mode, bool compressed);
    bool isOpen() const { return open_; }
    void close();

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

    // offset in uncompressed bytes; origin FromStart or FromCurrent. Nothing in write mode.
    void seek(int64_t offset, int origin);
    void skip(int64_t offset) { seek(offset, FromCurrent); }

    int32_t formatVersion() const { return formatVersion_; }
    void setFormatVersion(int32_t version) { formatVersion_ = version; }

    // Where the readers of this stream's file report what they find, under the name of the file
    // as opened. Not set: standard output (standardOutputDiagnostics). The sink must outlive the
    // stream's reads.
    void setDiagnostics(Diagnostics* sink) { diagnostics_ = sink; }
    Diagnostics& diagnostics() const;
    const std::string& name() const { return name_; }

    int32_t mode() const { return mode_; }
    bool compressed() const { return compressed_; }

    // True once any read came up short (end of data, error, or a closed stream).
    bool shortRead() const { return shortRead_; }
    void clearShortRead() { shortRead_ = false; }

    // Current position in the uncompressed data; -1 when not open.
    int64_t position() const;

    // Bytes left to read when they can be known without reading (a plain file); empty for a
    // compressed file, whose uncompressed size is unknown up front.
    std::optional<uint64_t> remainingBytes() const;

    // How many elements of elementSize a list of `count` may reserve before reading: never more
    // than the data can hold, and a modest cap when the remaining size is unknown.
    size_t boundedCount(uint64_t count, size_t elementSize) const;

  private:
    int32_t formatVersion_ = 0;
    bool open_ = false;
    int32_t mode_ = Read;
    bool compressed_ = false;
    gzFile gz_ = nullptr;
    std::FILE* plain_ = nullptr;
    bool shortRead_ = false;
    int64_t fileSize_ = -1;  // on-disk size of a plain read stream, -1 otherwise
    Diagnostics* diagnostics_ = nullptr;
    std::string name_;
};

}  // namespace tarvix::binary
