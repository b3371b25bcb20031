/*
 * Gives random access to the uncompressed bytes of a gzip file that may hold several members.
 * check inflates the file once from end to end, verifying it and recording the total size and a
 * list of access points; adopt takes both from an earlier check instead, and one of the two must
 * come before read. read serves bytes from an output buffer, which fillOutput refills by way of
 * seekTo, restart and inflateInto. These share one zlib stream: inPos_ is the next stored byte to
 * fetch, outPos_ the next byte to come out, and positioned_ tells whether the two can be trusted
 * to continue from.
 */
#include <rayfold/binary/GzipReader.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <rayfold/binary/GroupedNumber.h>

namespace tarvix::binary {

namespace {

constexpr int kGzipWindowBits = 15 + 16;  // gzip wrapper only
// Negative bits make zlib expect bare deflate data, with no header or trailer, as found when
// resuming inside a member.
constexpr int kRawWindowBits = -15;
// The farthest back a deflate reference can reach, hence the history needed to resume at a block.
constexpr size_t kWindowBytes = 32 * 1024;
constexpr size_t kInputBytes = 64 * 1024;
// Output between access points at first: each costs a 32 KiB window, so about 3 % of the data.
constexpr uint64_t kAccessSpan = 1u << 20;
// Windows kept per file at most: beyond, every other one goes and the span doubles, so that a
// file's access points cost at most 256 KiB however large it is.
constexpr size_t kMaxWindows = 8;
// A gzip member ends with a 4-byte CRC and a 4-byte length.
constexpr size_t kTrailerBytes = 8;
constexpr size_t kSkipBytes = 16 * 1024;
constexpr size_t kOutputBytes = 32 * 1024;
constexpr size_t kFirstChunkBytes = 4 * 1024;

std::string memberText(int member) {
    return "member " + std::to_string(member);
}

// zlib's messages in the words of a user who holds the file.
std::string damageReason(int code, const char* message, int member) {
    const std::string text = message == nullptr ? "" : message;
    if (code == Z_MEM_ERROR) {
        return "out of memory";
    }
    // zlib returns the same error code for these cases, so its message text tells them apart.
    if (text == "incorrect data check") {
        return "CRC mismatch in " + memberText(member);
    }
    if (text == "incorrect length check") {
        return "length mismatch in " + memberText(member);
    }
    // A bad header after a good member means foreign bytes follow it: for member 2 the reason
    // names member 1. In member 1 the same message falls through to the general text.
    if (text == "incorrect header check" && member > 1) {
        return "not a gzip stream after " + memberText(member - 1);
    }
    if (code == Z_NEED_DICT) {
        return "damaged gzip data in " + memberText(member) + ": needs a preset dictionary";
    }
    return "damaged gzip data in " + memberText(member) + (text.empty() ? "" : ": " + text);
}

// Whether every stored byte from offset on is zero (padding after the last member).
bool restIsZero(RawBytes& raw, uint64_t offset) {
    while (offset < raw.size()) {
        const std::span<const uint8_t> piece = raw.fetch(offset, kInputBytes);
        // A failed fetch counts as not zero, so the caller goes on to the next member, where
        // refill meets the error and reports it.
        if (piece.empty()) {
            return false;
        }
        if (std::any_of(piece.begin(), piece.end(), [](uint8_t byte) { return byte != 0; })) {
            return false;
        }
        offset += piece.size();
    }
    return true;
}

}  // namespace

GzipReader::~GzipReader() {
    if (initialised_) {
        inflateEnd(&stream_);
    }
}

void GzipReader::release() {
    if (initialised_) {
        inflateEnd(&stream_);
        initialised_ = false;
    }
    stream_ = z_stream{};
    positioned_ = false;
    output_.clear();
    output_.shrink_to_fit();
    outputLength_ = 0;
    // Only the points that carry a window go. The member starts and size_ stay, so reading can
    // resume later without a new check, from a point farther back.
    std::erase_if(points_, [](const AccessPoint& point) { return !point.memberStart; });
    points_.shrink_to_fit();
}

void GzipReader::adopt(const Index& index) {
    release();
    points_ = index.points;
    size_ = index.size;
    member_ = 1;
}

bool GzipReader::resetInflater(int windowBits) {
    if (!initialised_) {
        stream_ = z_stream{};
        if (inflateInit2(&stream_, windowBits) != Z_OK) {
            return false;
        }
        initialised_ = true;
        return true;
    }
    return inflateReset2(&stream_, windowBits) == Z_OK;
}

bool GzipReader::check(RawBytes& raw, std::string& reason, bool keepWindows) {
    points_.clear();
    // The point at output 0 is what lets seekTo find a point at or before whichever offset is
    // asked for.
    points_.push_back(AccessPoint{0, 0, 0, true, 0, {}});
    span_ = kAccessSpan;
    size_ = 0;
    positioned_ = false;
    outputLength_ = 0;
    member_ = 1;
    if (!resetInflater(kGzipWindowBits)) {
        reason = "out of memory";
        return false;
    }
    // Grows to the 32 KiB a window needs only as the output does: most files are smaller.
    std::vector<uint8_t> window(kFirstChunkBytes);
    uint64_t totalIn = 0;
    uint64_t totalOut = 0;
    inPos_ = 0;
    stream_.avail_in = 0;
    stream_.next_out = window.data();
    stream_.avail_out = static_cast<uInt>(window.size());
    for (;;) {
        // At the end of the input inflate may still owe output; only a stall means a cut.
        const bool inputLeft = stream_.avail_in > 0 || refill(raw, reason);
        if (!reason.empty()) {
            return false;
        }
        if (stream_.avail_out == 0) {
            nextWindowSpace(window);
        }
        const uInt inBefore = stream_.avail_in;
        const uInt outBefore = stream_.avail_out;
        // Z_BLOCK makes inflate return at block boundaries and after the gzip header, the places
        // where an access point can be taken.
        const int result = inflate(&stream_, Z_BLOCK);
        totalIn += inBefore - stream_.avail_in;
        totalOut += outBefore - stream_.avail_out;
        if (result == Z_STREAM_END) {
            size_ = totalOut;
            bool finished = false;
            if (!endOfMember(raw, totalIn, finished)) {
                reason = "out of memory";
                return false;
            }
            if (finished) {
                positioned_ = false;
                keepWholeOutput(window);
                return true;
            }
            continue;
        }
        // Without input, inflate may still deliver output it holds; Z_BUF_ERROR here means it has
        // none left and the member has not ended.
        if (result == Z_BUF_ERROR && !inputLeft) {
            reason = "cut short: gzip data ends inside " + memberText(member_) + ", after " +
                     groupedNumber(raw.size()) + " bytes";
            return false;
        }
        const bool stalled =
            result == Z_BUF_ERROR && inBefore == stream_.avail_in && outBefore == stream_.avail_out;
        if ((result != Z_OK && result != Z_BUF_ERROR) || stalled) {
            reason = damageReason(result, stream_.msg, member_);
            return false;
        }
        // zlib sets 128 in data_type when it stopped at a block's end or just after the header,
        // adds 64 while in the last block, and keeps the count of unused bits of the last byte in
        // the low three bits.
        const bool stopped = (stream_.data_type & 128) != 0;
        AccessPoint& last = points_.back();
        if (stopped && last.memberStart && last.dataIn == 0 && totalOut == last.out) {
            last.dataIn = totalIn;  // the end of the member's gzip header
        }
        const bool blockBoundary = stopped && (stream_.data_type & 64) == 0;
        // The last block is left out because only the trailer follows it. More than span_ bytes
        // since the previous point, at least 1 MiB, also means that the window has grown to its
        // full 32 KiB and been filled.
        if (keepWindows && blockBoundary && totalOut - points_.back().out > span_) {
            addBlockPoint(totalIn, totalOut, window);
        }
    }
}

void GzipReader::nextWindowSpace(std::vector<uint8_t>& window) {
    const size_t filled = window.size();
    // Grows 4, 8, 16, 32 KiB. resize may move the storage, so next_out is set again from the new
    // address.
    if (filled < kWindowBytes) {
        window.resize(std::min(2 * filled, kWindowBytes));
        stream_.next_out = window.data() + filled;
        stream_.avail_out = static_cast<uInt>(window.size() - filled);
        return;
    }
    stream_.next_out = window.data();  // circular from here on
    stream_.avail_out = static_cast<uInt>(window.size());
}

void GzipReader::keepWholeOutput(std::vector<uint8_t>& window) {
    // Output no longer than the window never wrapped round, so the window is the whole data from
    // byte 0 and reads need not inflate again.
    if (size_ > window.size()) {
        return;
    }
    output_ = std::move(window);
    outputStart_ = 0;
    outputLength_ = static_cast<size_t>(size_);
}

bool GzipReader::endOfMember(RawBytes& raw, uint64_t totalIn, bool& finished) {
    finished = totalIn >= raw.size() || restIsZero(raw, totalIn);
    if (finished) {
        return true;
    }
    // The scan may have reused the input buffer: take the next member from its own offset.
    inPos_ = totalIn;
    stream_.avail_in = 0;
    ++member_;
    // Small members share a point: with a 1 MiB span and the last point at 0, a member starting at
    // output 600,000 gets none, one starting at 1,200,000 does.
    if (size_ - points_.back().out > span_) {
        points_.push_back(AccessPoint{size_, totalIn, 0, true, 0, {}});
    }
    return resetInflater(kGzipWindowBits);
}

void GzipReader::addBlockPoint(uint64_t totalIn, uint64_t totalOut,
                               const std::vector<uint8_t>& window) {
    AccessPoint point{totalOut, totalIn, stream_.data_type & 7, false, 0, {}};
    point.window.resize(kWindowBytes);
    // The window is circular: the oldest output starts where the next output goes.
    const size_t next = kWindowBytes - stream_.avail_out;
    std::copy(window.begin() + static_cast<std::ptrdiff_t>(next), window.end(),
              point.window.begin());
    std::copy(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(next),
              point.window.begin() + static_cast<std::ptrdiff_t>(kWindowBytes - next));
    points_.push_back(std::move(point));
    thinWindows();
}

void GzipReader::thinWindows() {
    const auto windowed =
        std::count_if(points_.begin(), points_.end(),
                      [](const AccessPoint& point) { return !point.memberStart; });
    if (static_cast<size_t>(windowed) <= kMaxWindows) {
        return;
    }
    bool keep = false;
    // The ninth window triggers this: the 1st, 3rd, 5th, 7th and 9th stay, and later points are
    // taken twice as far apart. Member starts are passed over without changing the alternation.
    std::erase_if(points_, [&keep](const AccessPoint& point) {
        if (point.memberStart) {
            return false;
        }
        keep = !keep;
        return !keep;
    });
    span_ *= 2;
}

bool GzipReader::refill(RawBytes& raw, std::string& reason) {
    const std::span<const uint8_t> piece = raw.fetch(inPos_, kInputBytes);
    if (piece.empty()) {
        // An empty piece with no error number is the plain end of the file: reason stays empty and
        // the caller decides whether that is a fault.
        if (raw.errorNumber() != 0) {
            reason = std::strerror(raw.errorNumber());
        }
        return false;
    }
    // zlib never writes through next_in.
    stream_.next_in = const_cast<Bytef*>(piece.data());
    stream_.avail_in = static_cast<uInt>(piece.size());
    inPos_ += piece.size();
    return true;
}

bool GzipReader::skipInput(RawBytes& raw, size_t count, std::string& reason) {
    // The bytes may straddle two fetches: with 3 left in the input, 3 are dropped, then 5 more
    // after a refill.
    while (count > 0) {
        if (stream_.avail_in == 0 && !refill(raw, reason)) {
            return false;
        }
        const size_t step = std::min<size_t>(count, stream_.avail_in);
        stream_.next_in += step;
        stream_.avail_in -= static_cast<uInt>(step);
        count -= step;
    }
    return true;
}

bool GzipReader::restart(RawBytes& raw, const AccessPoint& point, std::string& reason) {
    positioned_ = false;
    stream_.avail_in = 0;
    // Once check has noted where the member's deflate data begins, the header can be skipped. No
    // window is needed there, as nothing in a member refers back before its start.
    const bool rawMemberStart = point.memberStart && point.dataIn != 0;
    rawDeflate_ = !point.memberStart || rawMemberStart;
    if (!resetInflater(rawDeflate_ ? kRawWindowBits : kGzipWindowBits)) {
        reason = "out of memory";
        return false;
    }
    inPos_ = rawMemberStart ? point.dataIn : point.in;
    if (rawDeflate_ && !rawMemberStart) {
        // The block began inside the byte before point.in. Deflate fills bytes from the low bit,
        // so the unused bits are the high ones: with bits 3, byte >> 5 passes those three to
        // inflate. The fetched input is then dropped, and reading goes on from point.in.
        if (point.bits != 0) {
            inPos_ = point.in - 1;
            if (!refill(raw, reason)) {
                return false;
            }
            const int byte = stream_.next_in[0];
            stream_.avail_in = 0;
            inPos_ = point.in;
            inflatePrime(&stream_, point.bits, byte >> (8 - point.bits));
        }
        inflateSetDictionary(&stream_, point.window.data(), static_cast<uInt>(kWindowBytes));
    }
    outPos_ = point.out;
    positioned_ = true;
    return true;
}

bool GzipReader::seekTo(RawBytes& raw, uint64_t offset, std::string& reason) {
    // upper_bound finds the first point beyond offset, so the one before it is the nearest at or
    // before it. This needs points_ in order of output, as check appends them.
    const auto after =
        std::upper_bound(points_.begin(), points_.end(), offset,
                         [](uint64_t at, const AccessPoint& p) { return at < p.out; });
    const AccessPoint& nearest = *std::prev(after);
    // Carries on from the current position unless it is past offset or a point lies closer. From
    // 3,000,000 to 5,000,000 with a point at 4,200,000, it restarts there and discards 800,000
    // bytes.
    if (!positioned_ || outPos_ > offset || outPos_ < nearest.out) {
        if (!restart(raw, nearest, reason)) {
            return false;
        }
    }
    uint8_t scratch[kSkipBytes];
    while (outPos_ < offset) {
        const size_t step = static_cast<size_t>(std::min<uint64_t>(offset - outPos_, kSkipBytes));
        if (inflateInto(raw, scratch, step, reason) != step) {
            return false;
        }
    }
    return true;
}

size_t GzipReader::read(RawBytes& raw, uint64_t offset, uint8_t* destination, size_t length,
                        std::string& reason) {
    // At or past the end, 0 is returned with reason untouched; a short count with a reason is a
    // failure.
    if (offset >= size_ || length == 0) {
        return 0;
    }
    length = static_cast<size_t>(std::min<uint64_t>(length, size_ - offset));
    size_t done = 0;
    while (done < length) {
        const uint64_t at = offset + done;
        const bool buffered = at >= outputStart_ && at - outputStart_ < outputLength_;
        if (!buffered && !fillOutput(raw, at, reason)) {
            break;
        }
        const size_t start = static_cast<size_t>(at - outputStart_);
        const size_t step = std::min(length - done, outputLength_ - start);
        std::memcpy(destination + done, output_.data() + start, step);
        done += step;
    }
    return done;
}

bool GzipReader::fillOutput(RawBytes& raw, uint64_t offset, std::string& reason) {
    // Asking for exactly the byte after the last chunk counts as sequential reading, and the chunk
    // doubles from 4 KiB up to 32 KiB. A jump goes back to 4 KiB, so scattered small reads inflate
    // little.
    const bool forward = positioned_ && outputLength_ > 0 && offset == outPos_;
    chunk_ = forward ? std::min(2 * chunk_, kOutputBytes) : kFirstChunkBytes;
    // Emptied first, so that a failed fill leaves no old bytes that read could take for the new
    // ones.
    outputLength_ = 0;
    // A reason already set by an earlier failure stops further attempts for as long as the caller
    // passes it in.
    if (!reason.empty() || !seekTo(raw, offset, reason)) {
        return false;
    }
    // No more than the data holds: a small file's reads then allocate little.
    output_.resize(static_cast<size_t>(std::min<uint64_t>(kOutputBytes, size_)));
    outputStart_ = outPos_;
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(chunk_, size_ - outPos_));
    outputLength_ = inflateInto(raw, output_.data(), wanted, reason);
    return outputLength_ > 0;
}

size_t GzipReader::inflateInto(RawBytes& raw, uint8_t* destination, size_t length,
                               std::string& reason) {
    size_t done = 0;
    while (done < length && outPos_ < size_) {
        const bool inputLeft = stream_.avail_in > 0 || refill(raw, reason);
        const size_t wanted = std::min<size_t>(length - done, std::numeric_limits<uInt>::max());
        stream_.next_out = destination + done;
        stream_.avail_out = static_cast<uInt>(wanted);
        const uInt inBefore = stream_.avail_in;
        const int result = inflate(&stream_, Z_NO_FLUSH);
        const size_t produced = wanted - stream_.avail_out;
        done += produced;
        outPos_ += produced;
        if (result == Z_STREAM_END) {
            // A member resumed mid-way was checked already; its trailer is only skipped.
            if (rawDeflate_ && !skipInput(raw, kTrailerBytes, reason)) {
                break;
            }
            rawDeflate_ = false;
            if (outPos_ < size_ && !resetInflater(kGzipWindowBits)) {
                reason = "out of memory";
                break;
            }
            continue;
        }
        const bool stalled = result == Z_BUF_ERROR &&
                             (!inputLeft || (produced == 0 && inBefore == stream_.avail_in));
        if (stalled || (result != Z_OK && result != Z_BUF_ERROR)) {
            // A reason set by refill, such as a system read error, is the real cause and is kept.
            if (reason.empty() && stream_.msg != nullptr) {
                reason = std::string("changed since it was opened: ") + stream_.msg;
            }
            break;
        }
    }
    if (done < length) {
        // The stream stopped at an unknown place, so the next seek must restart from an access
        // point.
        positioned_ = false;
        if (reason.empty()) {
            reason = "changed since it was opened: gzip data ends early";
        }
    }
    return done;
}

}  // namespace tarvix::binary
