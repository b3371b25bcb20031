/*
 * Serves reads at a moving position over a file or a memory buffer, as uncompressed bytes whether
 * or not the data is gzip. Opening sets up a Source, and startReading decides from the first bytes
 * how it is read. A read first tries the bytes the source already holds and goes through the
 * source when they do not cover it. Failures are not thrown here: they leave a flag and a reason,
 * and the first reason stays until the stream is reopened, cleared or fails to resume. A stream on
 * a file can be suspended to release it and resumed later at the same position.
 */
#include <rayfold/binary/BinaryStream.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include <zlib.h>

#include <rayfold/binary/Diagnostics.h>
#include <rayfold/binary/GroupedNumber.h>
#include <rayfold/binary/GzipChecks.h>
#include <rayfold/binary/GzipReader.h>
#include <rayfold/binary/RawBytes.h>

namespace tarvix::binary {

namespace {
constexpr uint8_t kGzipMagic[2] = {0x1f, 0x8b};
}  // namespace

// What an open stream reads from, or the file it created in write mode.
struct BinaryStream::Source {
    RawBytes raw;
    GzipReader gzip;
    bool gzipped = false;
    // Length of the uncompressed data, whereas storedSize is the length of the file as stored; the
    // two differ for gzip.
    uint64_t size = 0;
    // The file as it was first opened: a resumed file must still be the one checked.
    uint64_t storedSize = 0;
    int64_t modifiedTime = 0;
    gzFile gzipWriter = nullptr;
    std::FILE* plainWriter = nullptr;

    // Dropping the Source is what finishes a written file: gzclose and fclose flush what is still
    // buffered.
    ~Source() {
        if (gzipWriter != nullptr) {
            gzclose(gzipWriter);
        }
        if (plainWriter != nullptr) {
            std::fclose(plainWriter);
        }
    }

    // Copies up to length bytes from offset of the uncompressed data.
    size_t read(uint64_t offset, uint8_t* destination, size_t length, std::string& error) {
        // A request starting at or past the end gives 0 with error left empty, which lets
        // noteShortRead word the reason as an end of data rather than a failure.
        if (offset >= size) {
            return 0;
        }
        length = static_cast<size_t>(std::min<uint64_t>(length, size - offset));
        if (gzipped) {
            return gzip.read(raw, offset, destination, length, error);
        }
        // The length was already cut to the known size, so getting less here means a read error or
        // a file that has shrunk.
        const size_t got = raw.copy(offset, destination, length);
        if (got < length) {
            error = raw.errorNumber() != 0 ? std::strerror(raw.errorNumber())
                                           : "changed since it was opened: shorter by " +
                                                 groupedNumber(length - got) + " bytes";
        }
        return got;
    }

    HeldBytes held() const { return gzipped ? gzip.held() : raw.held(); }
};

BinaryStream::BinaryStream() = default;

BinaryStream::~BinaryStream() = default;

// The compressed argument picks the writer in Write mode; when reading, the content decides, so a
// gzip file opens either way.
void BinaryStream::open(const std::string& path, int32_t mode, bool compressed) {
    close();
    suspended_ = false;
    mode_ = mode;
    compressed_ = compressed;
    shortRead_ = false;
    name_ = path;
    reason_.clear();
    reasonIsShortRead_ = false;
    position_ = 0;
    source_ = std::make_unique<Source>();
    if (mode == Write) {
        if (compressed) {
            source_->gzipWriter = gzopen(path.c_str(), "wb");
        } else {
            source_->plainWriter = std::fopen(path.c_str(), "wb");
        }
        open_ = source_->gzipWriter != nullptr || source_->plainWriter != nullptr;
        if (!open_) {
            reason_ = std::strerror(errno);
            source_.reset();
        }
        return;
    }
    if (!source_->raw.openFile(path, reason_)) {
        source_.reset();
        return;
    }
    startReading();
}

void BinaryStream::openMemory(std::span<const uint8_t> bytes, const std::string& name) {
    close();
    suspended_ = false;
    mode_ = Read;
    compressed_ = false;
    shortRead_ = false;
    name_ = name;
    reason_.clear();
    reasonIsShortRead_ = false;
    position_ = 0;
    source_ = std::make_unique<Source>();
    source_->raw.useBuffer(bytes);
    startReading();
}

// Leaves the stream closed with the given reason. Later reads return -1 and keep that reason,
// since noteShortRead does not replace one.
void BinaryStream::failOpen(const std::string& name, std::string reason) {
    close();
    mode_ = Read;
    compressed_ = false;
    shortRead_ = false;
    name_ = name;
    reason_ = std::move(reason);
    reasonIsShortRead_ = false;
    position_ = 0;
}

bool BinaryStream::checkGzip() {
    Source& source = *source_;
    const bool windows = readPattern_ == ReadPattern::Anywhere;
    if (gzipChecks_ == nullptr || !source.raw.isFile()) {
        return source.gzip.check(source.raw, reason_, windows);
    }
    // The key includes size and modification time, so a check made before the file changed is not
    // found again, and windows, because an index made without them is kept apart from one made
    // with them.
    const GzipChecks::Key key{name_, source.raw.size(), source.raw.modifiedTime(), windows};
    if (const auto checked = gzipChecks_->find(key)) {
        source.gzip.adopt(*checked);
        return true;
    }
    if (!source.gzip.check(source.raw, reason_, windows)) {
        return false;
    }
    gzipChecks_->store(key, source.gzip.index());
    return true;
}

void BinaryStream::startReading() {
    Source& source = *source_;
    uint8_t magic[2] = {};
    // Data shorter than two bytes counts as plain.
    source.gzipped =
        source.raw.copy(0, magic, 2) == 2 && std::memcmp(magic, kGzipMagic, sizeof kGzipMagic) == 0;
    if (source.gzipped) {
        // open_ is still false from close(), so a failed check leaves a closed stream with the
        // reason the check gave.
        if (!checkGzip()) {
            source_.reset();
            return;
        }
        source.size = source.gzip.size();
    } else {
        source.size = source.raw.size();
    }
    source.storedSize = source.raw.size();
    source.modifiedTime = source.raw.modifiedTime();
    open_ = true;
    lookAtHeld();
}

void BinaryStream::suspend() {
    if (!open_ || mode_ != Read || !source_->raw.isFile()) {
        return;
    }
    // readHeld does not test open_, so the held bytes must be forgotten before the file is closed.
    // source_ and position_ stay, for resume to compare against and continue from.
    forgetHeld();
    source_->raw.close();
    source_->gzip.release();
    open_ = false;
    suspended_ = true;
}

bool BinaryStream::resume() {
    if (!suspended_) {
        return open_;
    }
    Source& source = *source_;
    std::string changed;
    if (!source.raw.openFile(name_, changed)) {
        // The reason says why it does not open.
    } else if (source.raw.size() != source.storedSize) {
        changed = "changed since it was opened: " + groupedNumber(source.raw.size()) +
                  " bytes, were " + groupedNumber(source.storedSize);
    } else if (source.raw.modifiedTime() != source.modifiedTime) {
        changed = "changed since it was opened: modified again";
    }
    // suspended_ stays true on failure, so a later call tries the file again.
    if (!changed.empty()) {
        source.raw.close();
        reason_ = changed;
        reasonIsShortRead_ = false;
        return false;
    }
    suspended_ = false;
    open_ = true;
    return true;
}

Diagnostics& BinaryStream::diagnostics() const {
    return diagnostics_ != nullptr ? *diagnostics_ : standardOutputDiagnostics();
}

void BinaryStream::close() {
    forgetHeld();
    source_.reset();
    open_ = false;
    suspended_ = false;
}

// Removes a reason that came from running out of data; one from opening or from a read error
// stays.
void BinaryStream::clearShortRead() {
    shortRead_ = false;
    if (reasonIsShortRead_) {
        reason_.clear();
        reasonIsShortRead_ = false;
    }
}

void BinaryStream::markShort(uint64_t length) {
    noteShortRead(position_, length, open_ ? "" : "not open");
}

// With 100 bytes of data, a read of 8 from position 96 gives "cut short: 100 of 104 bytes": the
// second number is where the read would have ended.
void BinaryStream::noteShortRead(uint64_t start, uint64_t wanted, const std::string& error) {
    shortRead_ = true;
    if (!reason_.empty()) {
        return;
    }
    if (!error.empty()) {
        reason_ = error;
        return;
    }
    reasonIsShortRead_ = true;
    if (dataSize() == 0) {
        reason_ = "empty file";
        return;
    }
    reason_ = "cut short: " + groupedNumber(dataSize()) + " of " + groupedNumber(start + wanted) +
              " bytes";
}

void BinaryStream::lookAtHeld() {
    const HeldBytes held = source_->held();
    heldOffset_ = held.offset;
    held_ = held.bytes;
}

// Returns false with nothing changed when the held bytes do not cover the whole request; read then
// takes the longer way.
bool BinaryStream::readHeld(void* buffer, size_t elementSize, size_t count) {
    constexpr size_t kLargest = std::numeric_limits<int32_t>::max();
    if (position_ < heldOffset_ || elementSize == 0 || count == 0 ||
        count > kLargest / elementSize) {
        return false;
    }
    const uint64_t into = position_ - heldOffset_;
    const size_t length = elementSize * count;
    // Subtracting keeps the test from overflowing. With 100 bytes held from offset 4096 and
    // position 4190, into is 94 and 6 bytes remain, so a request for 8 is refused.
    if (into > held_.size() || length > held_.size() - into) {
        return false;
    }
    std::memcpy(buffer, held_.data() + into, length);
    position_ += length;
    return true;
}

// Returns the bytes read, fewer at the end of the data, or -1 in Write mode, when not open, or for
// a request beyond the int32_t range.
int32_t BinaryStream::read(void* buffer, size_t elementSize, size_t count) {
    if (readHeld(buffer, elementSize, count)) {
        return static_cast<int32_t>(elementSize * count);
    }
    if (mode_ == Write) {
        return -1;
    }
    constexpr uint64_t kLargest = std::numeric_limits<int32_t>::max();
    const bool tooLarge = elementSize != 0 && count > kLargest / elementSize;
    // A product that is too large is replaced by one more than the limit, as multiplying could
    // wrap around to a small number.
    const uint64_t wanted = tooLarge ? kLargest + 1 : uint64_t{elementSize} * count;
    if (!open_ || tooLarge) {
        noteShortRead(position_, wanted, open_ ? "" : "not open");
        return -1;
    }
    if (wanted == 0) {
        return 0;
    }
    std::string error;
    const size_t got =
        source_->read(position_, static_cast<uint8_t*>(buffer), static_cast<size_t>(wanted), error);
    const uint64_t start = position_;
    position_ += got;
    // The source may now hold a different stretch of data, so the view used by readHeld is taken
    // afresh.
    lookAtHeld();
    if (got < wanted) {
        noteShortRead(start, wanted, error);
    }
    return static_cast<int32_t>(got);
}

// An origin other than FromStart counts from the current position. A target past the end is
// accepted, and the next read there comes up short.
void BinaryStream::seek(int64_t offset, int origin) {
    if (mode_ == Write || !open_) {
        return;
    }
    const int64_t base = origin == FromStart ? 0 : static_cast<int64_t>(position_);
    // From position 10, an offset of -11 is refused: the position stays and the short read flag is
    // set, without a reason.
    if (offset < -base || (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset)) {
        shortRead_ = true;
        return;
    }
    position_ = static_cast<uint64_t>(base + offset);
}

int64_t BinaryStream::position() const {
    return open_ ? static_cast<int64_t>(position_) : -1;
}

// 0 also while suspended or writing, so remainingBytes and boundedCount give 0 then too.
uint64_t BinaryStream::dataSize() const {
    return open_ && mode_ == Read ? source_->size : 0;
}

std::optional<uint64_t> BinaryStream::remainingBytes() const {
    const uint64_t size = dataSize();
    // A seek may have gone past the end, where the plain difference would wrap around.
    return position_ < size ? size - position_ : 0;
}

// Limits a count to the whole elements that the remaining data can fill: with 100 bytes left and
// elements of 8, a count of 1000 becomes 12. An element size of 0 is taken as 1 to avoid dividing
// by zero.
size_t BinaryStream::boundedCount(uint64_t count, size_t elementSize) const {
    const uint64_t cap = *remainingBytes() / std::max<size_t>(elementSize, 1);
    return static_cast<size_t>(std::min(count, cap));
}

}  // namespace tarvix::binary
