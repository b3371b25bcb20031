#include "writer/ByteWriter.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include <zlib.h>

namespace tarvix::writer {

namespace {

// One compressor per thread, reset for every call: the fuzz targets compress most of their
// inputs' files, and setting a compressor up and tearing it down cost more than compressing them.
// The smallest window and hash, and the fastest level: its state is a few KiB instead of 256.
// Any inflater reads what it writes.
class Compressor {
  public:
    Compressor() {
        constexpr int kGzipWindowBits = 9 + 16;
        constexpr int kMemoryLevel = 1;
        constexpr int kFastestLevel = 1;
        ready_ = deflateInit2(&stream_, kFastestLevel, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                              Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Compressor() {
        if (ready_) {
            deflateEnd(&stream_);
        }
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    std::vector<uint8_t> gzip(const std::vector<uint8_t>& bytes) {
        if (!ready_ || deflateReset(&stream_) != Z_OK) {
            throw std::runtime_error("cannot start compressing");
        }
        std::vector<uint8_t> out(deflateBound(&stream_, static_cast<uLong>(bytes.size())));
        // deflate only reads through next_in.
        stream_.next_in = const_cast<Bytef*>(bytes.data());
        stream_.avail_in = static_cast<uInt>(bytes.size());
        stream_.next_out = out.data();
        stream_.avail_out = static_cast<uInt>(out.size());
        if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) {
            throw std::runtime_error("cannot compress");
        }
        out.resize(stream_.total_out);
        return out;
    }

  private:
    z_stream stream_{};
    bool ready_ = false;
};

}  // namespace

std::vector<uint8_t> gzipBytes(const std::vector<uint8_t>& bytes) {
    thread_local Compressor compressor;
    return compressor.gzip(bytes);
}

void saveFile(const std::string& path, const std::vector<uint8_t>& bytes, bool gzip) {
    if (gzip) {
        gzFile file = gzopen(path.c_str(), "wb6");
        if (file == nullptr) {
            throw std::runtime_error("cannot create " + path);
        }
        size_t done = 0;
        while (done < bytes.size()) {
            // gzwrite takes an unsigned length but returns an int, so a chunk must stay below
            // 2^31. With 2^30 as the limit, 2.5 GiB goes out as 1, 1 and 0.5 GiB.
            const unsigned chunk =
                static_cast<unsigned>(std::min<size_t>(bytes.size() - done, 1u << 30));
            if (gzwrite(file, bytes.data() + done, chunk) != static_cast<int>(chunk)) {
                gzclose(file);
                throw std::runtime_error("cannot write " + path);
            }
            done += chunk;
        }
        // Closing writes out the remaining compressed data and the gzip trailer, so an error can
        // first appear here.
        if (gzclose(file) != Z_OK) {
            throw std::runtime_error("cannot finish " + path);
        }
        return;
    }
    // Owns the file until release() below hands it to the explicit fclose. After a short write
    // release() is not reached and the destructor closes it instead.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                         &std::fclose);
    // An empty vector may hold no buffer at all, which fwrite must not be given.
    const bool written = file && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(),
                                                               file.get()) == bytes.size());
    // A full disk may show only when the buffered data is flushed on closing.
    if (!written || std::fclose(file.release()) != 0) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace tarvix::writer
