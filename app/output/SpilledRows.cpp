/*
 * Buffers text in memory and moves it to a nameless temporary file when the buffer fills. The
 * caller appends to the string from text() and calls held(), which writes the whole buffer out and
 * empties it once it is full enough. So the file holds the oldest bytes and the buffer the newest,
 * and readBack() hands them on in that order. The first failure is kept and makes later held() and
 * readBack() calls return false.
 */
#include "app/output/SpilledRows.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace rayfold {

namespace {

constexpr size_t kReadPiece = size_t{1} << 20;

}  // namespace

SpilledRows::SpilledRows(std::string folder, size_t memoryLimit)
    : folder_(std::move(folder)), limit_(memoryLimit) {}

// The file has no name by now, so closing the descriptor also frees its disk space.
SpilledRows::~SpilledRows() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// Reads errno, so call it before anything else can change that. Returns false so that callers can
// return its result directly.
bool SpilledRows::fail(const char* step) {
    if (failure_.empty()) {
        failure_ =
            std::string(step) + " a temporary file in " + folder_ + ": " + std::strerror(errno);
    }
    return false;
}

bool SpilledRows::openFile() {
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        return true;
    }
    // File systems without unnamed files: a hidden name, removed at once.
    std::string name = folder_ + "/.stats.csv.XXXXXX.tmp";
    // The 4 is the length of ".tmp", which follows the six X. The call writes the chosen name into
    // the string, so the unlink below removes the file just made.
    fd_ = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd_ < 0) {
        return fail("cannot create");
    }
    ::unlink(name.c_str());
    return true;
}

bool SpilledRows::held() {
    if (!failure_.empty()) {
        return false;
    }
    // Reaching the limit is enough to spill: with a limit of 4 MiB, a text of exactly 4 MiB goes
    // out.
    if (text_.size() < limit_) {
        return true;
    }
    if (fd_ < 0 && !openFile()) {
        return false;
    }
    // A write may take only part of the bytes, so the loop goes on with the rest, and spilled_
    // counts what has reached the file.
    std::string_view rest = text_;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write that returns 0 sets no errno, so one is chosen for the message.
            errno = n < 0 ? errno : ENOSPC;
            return fail("cannot write");
        }
        rest.remove_prefix(static_cast<size_t>(n));
        spilled_ += static_cast<size_t>(n);
    }
    text_.clear();
    return true;
}

bool SpilledRows::readBack(const std::function<bool(std::string_view)>& sink) {
    if (!failure_.empty()) {
        return false;
    }
    // Rows that never spilled need no read buffer.
    std::vector<char> piece(spilled_ > 0 ? kReadPiece : 0);
    size_t offset = 0;
    while (offset < spilled_) {
        // Reading at an explicit offset leaves the file position at the end, where the next write
        // belongs.
        const ssize_t n = ::pread(fd_, piece.data(), piece.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // The end of the file before spilled_ bytes were read means that rows are gone, so it
            // counts as a read error.
            errno = n < 0 ? errno : EIO;
            return fail("cannot read back");
        }
        offset += static_cast<size_t>(n);
        if (!sink({piece.data(), static_cast<size_t>(n)})) {
            return false;
        }
    }
    // The last piece is the text still in memory; sink gets it even when it is empty.
    return sink(text_);
}

}  // namespace rayfold
