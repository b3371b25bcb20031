#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

#include <rayfold/binary/RawBytes.h>

namespace tarvix::binary {

// Random access to the uncompressed data of a gzip file. check() inflates the whole file once,
// in order, and accepts it only when every member decodes and matches its CRC-32 and length; on
// the way it records access points (the 32 KiB of output before a deflate block boundary, about
// every 1 MiB), so that a later read anywhere resumes from the nearest point instead of the
// start. Members follow each other; zero bytes after the last are padding.
class GzipReader {
  public:
    GzipReader() = default;
    ~GzipReader();
    GzipReader(const GzipReader&) = delete;
    GzipReader& operator=(const GzipReader&) = delete;

    // False, with reason in plain words, when the data is damaged, cut short or unreadable.
    // keepWindows false records only member starts: for data read front to back, where a seek
    // back inflates again from its member's start and no window need be held.
    bool check(RawBytes& raw, std::string& reason, bool keepWindows = true);
    struct AccessPoint {
        uint64_t out = 0;  // uncompressed offset
        uint64_t in = 0;   // compressed offset of the first whole input byte
        int bits = 0;      // unused bits of the byte before `in` (block boundaries only)
        bool memberStart = false;
        // Member starts: compressed offset of the deflate data after the gzip header (0 while
        // unknown). A read resumed there inflates raw, without computing the checked CRC again.
        uint64_t dataIn = 0;
        std::vector<uint8_t> window;  // block boundaries: the 32 KiB of output before `out`
    };
    // What a successful check() learnt of the data: its size and access points.
    struct Index {
        uint64_t size = 0;
        std::vector<AccessPoint> points;
    };

    // Uncompressed size, known after a successful check().
    uint64_t size() const { return size_; }
    // After a successful check(): what it learnt, for another reader of the same bytes.
    Index index() const { return Index{size_, points_}; }
    // Takes what a check of the same bytes learnt, in place of a check of its own.
    void adopt(const Index& index);
    size_t accessPointCount() const { return points_.size(); }

    // Frees the inflater and the access points inside members (their windows are about 3 % of
    // the data), keeping the size and the member starts: a later read() needs no new check, and
    // resumes from the start of its member.
    void release();

    // Copies up to length bytes from the uncompressed offset; fewer only at the end of the data
    // or on failure (reason set: the file changed after the check, or a system error).
    size_t read(RawBytes& raw, uint64_t offset, uint8_t* destination, size_t length,
                std::string& reason);
    // The output the last read inflated, which a read of it would copy. Valid until the next
    // read, check or release.
    HeldBytes held() const {
        return {outputStart_, std::span<const uint8_t>(output_.data(), outputLength_)};
    }

  private:
    bool resetInflater(int windowBits);
    // Where the check pass inflates next once the window is full: the window grown, while it
    // is smaller than a window must be, else its start again.
    void nextWindowSpace(std::vector<uint8_t>& window);
    // After a check of data no larger than the window: it holds the whole data, which reads
    // then take from memory instead of inflating it again.
    void keepWholeOutput(std::vector<uint8_t>& window);
    // One step of the check pass after a member's end: done, padding, or the next member.
    bool endOfMember(RawBytes& raw, uint64_t totalIn, bool& finished);
    void addBlockPoint(uint64_t totalIn, uint64_t totalOut, const std::vector<uint8_t>& window);
    // Halves the windowed access points once there are too many, and doubles the span.
    void thinWindows();
    bool restart(RawBytes& raw, const AccessPoint& point, std::string& reason);
    bool seekTo(RawBytes& raw, uint64_t offset, std::string& reason);
    size_t inflateInto(RawBytes& raw, uint8_t* destination, size_t length, std::string& reason);
    bool refill(RawBytes& raw, std::string& reason);
    bool skipInput(RawBytes& raw, size_t count, std::string& reason);
    // Inflates the output from offset on into output_; false when none comes.
    bool fillOutput(RawBytes& raw, uint64_t offset, std::string& reason);

    z_stream stream_{};
    bool initialised_ = false;
    std::vector<AccessPoint> points_;
    uint64_t span_ = 0;  // output between access points while checking
    uint64_t size_ = 0;
    int member_ = 0;
    // Reading state: where the inflater stands.
    bool positioned_ = false;
    bool rawDeflate_ = false;  // resumed inside a member, so its trailer is skipped by hand
    uint64_t inPos_ = 0;
    uint64_t outPos_ = 0;
    // Reads are served from whole chunks of output: zlib is slow when asked for a few bytes.
    std::vector<uint8_t> output_;
    uint64_t outputStart_ = 0;
    size_t outputLength_ = 0;
    // Grows while reads go forward, so that reading a header inflates little more than it.
    size_t chunk_ = 0;
};

}  // namespace tarvix::binary
