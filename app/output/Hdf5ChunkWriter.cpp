#include "app/output/Hdf5ChunkWriter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

#include <fcntl.h>
#include <zlib.h>

#include "app/output/Hdf5Handle.h"

namespace rayfold {

namespace {

// More threads would wait for the pairs that fill their chunks.
constexpr unsigned kMostThreads = 8;

// Dirty pages beyond this are handed to the disk.
constexpr size_t kWriteBackBytes = size_t{16} << 20;

// Stored chunks keep the rows' bytes as they are in memory, the file's little-endian types.
static_assert(std::endian::native == std::endian::little);

// HDF5's shuffle: byte k of every element together, for k = 0 .. size - 1; bytes beyond the
// last whole element stay at the end.
void shuffle(const std::vector<unsigned char>& data, size_t size, std::vector<unsigned char>& out) {
    out.resize(data.size());
    const size_t elements = data.size() / size;
    for (size_t k = 0; k < size; ++k) {
        unsigned char* to = out.data() + k * elements;
        const unsigned char* from = data.data() + k;
        for (size_t e = 0; e < elements; ++e) {
            to[e] = from[e * size];
        }
    }
    const size_t whole = elements * size;
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(whole), data.end(),
              out.begin() + static_cast<std::ptrdiff_t>(whole));
}

// Runs and an uneven spread of byte values are all that deflating by runs finds: a plane of
// shuffled bytes with neither (the low mantissa bytes of computed doubles) gains under 1 % from
// it, so it is stored as it is, a copy in place of a pass of the compressor.
bool holdsRunsOrSkew(const unsigned char* bytes, size_t size) {
    std::array<uint32_t, 256> counts{};
    size_t repeats = 0;
    for (size_t k = 0; k < size; ++k) {
        ++counts[bytes[k]];
        repeats += k > 0 && bytes[k] == bytes[k - 1];
    }
    // Random bytes repeat the one before once in 256.
    if (repeats * 64 > size) {
        return true;
    }
    double bits = 0;
    for (const uint32_t count : counts) {
        if (count > 0) {
            const double share = static_cast<double>(count) / static_cast<double>(size);
            bits -= share * std::log2(share);
        }
    }
    return bits < 7.9;
}

// HDF5's deflate filter: one zlib stream of the whole chunk, which any reader inflates whatever
// strategy and levels wrote its blocks. Deflated by runs, each of the `planes` equal parts of the
// data (a shuffled element's bytes k) is compressed or stored on its own.
bool deflateInto(const std::vector<unsigned char>& data, size_t planes, bool runsOnly,
                 std::vector<unsigned char>& out) {
    const int level = static_cast<int>(kHdf5DeflateLevel);
    const int strategy = runsOnly ? Z_RLE : Z_DEFAULT_STRATEGY;
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, MAX_WBITS, 8, strategy) != Z_OK) {
        return false;
    }
    if (!runsOnly || data.size() < planes) {
        planes = 1;
    }
    // Room for stored blocks and a block ended at each plane, beyond the worst case of one.
    out.resize(compressBound(static_cast<uLong>(data.size())) + 64 * planes);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const size_t planeBytes = data.size() / planes;
    bool done = true;
    for (size_t k = 0; k < planes && done; ++k) {
        const unsigned char* plane = data.data() + k * planeBytes;
        const size_t size = k + 1 == planes ? data.size() - k * planeBytes : planeBytes;
        const bool stored = runsOnly && !holdsRunsOrSkew(plane, size);
        // New parameters end the block of the input given so far: none of this plane's.
        done = deflateParams(&stream, stored ? 0 : level, strategy) == Z_OK;
        stream.next_in = const_cast<unsigned char*>(plane);
        stream.avail_in = static_cast<uInt>(size);
        done = done && deflate(&stream, Z_NO_FLUSH) == Z_OK && stream.avail_in == 0;
    }
    done = done && deflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return done;
}

}  // namespace

bool Hdf5ChunkWriter::threaded() {
    hbool_t safe = false;
    return H5is_library_threadsafe(&safe) >= 0 && safe;
}

Hdf5ChunkWriter::Hdf5ChunkWriter(unsigned threads) {
    const unsigned count = std::clamp(threads, 1u, kMostThreads);
    depth_ = 2 * size_t{count} + 2;
    if (threaded()) {
        for (unsigned t = 0; t < count; ++t) {
            threads_.emplace_back([this] { run(); });
        }
    }
}

Hdf5ChunkWriter::~Hdf5ChunkWriter() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

bool Hdf5ChunkWriter::writeStored(const Hdf5RowBlock& block, Scratch& scratch) {
    const std::vector<unsigned char>* raw = &block.data;
    if (block.shuffleSize > 1) {
        shuffle(block.data, block.shuffleSize, scratch.shuffled);
        raw = &scratch.shuffled;
    }
    if (!deflateInto(*raw, std::max<size_t>(block.shuffleSize, 1), block.runsOnly,
                     scratch.compressed)) {
        return false;
    }
    const hsize_t offset[2] = {block.start, 0};
    return H5Dwrite_chunk(block.dataset, H5P_DEFAULT, 0, offset, scratch.compressed.size(),
                          scratch.compressed.data()) >= 0;
}

bool Hdf5ChunkWriter::write(const Hdf5RowBlock& block, Scratch& scratch) {
    if (block.stored) {
        return writeStored(block, scratch);
    }
    const int rank = block.width == 1 ? 1 : 2;
    const hsize_t start[2] = {block.start, 0};
    const hsize_t count[2] = {block.rows, block.width};
    const Hdf5Handle fileSpace(H5Dget_space(block.dataset), H5Sclose);
    const Hdf5Handle memorySpace(H5Screate_simple(rank, count, nullptr), H5Sclose);
    return fileSpace && memorySpace &&
           H5Sselect_hyperslab(fileSpace.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) >=
               0 &&
           H5Dwrite(block.dataset, block.memoryType, memorySpace.get(), fileSpace.get(),
                    H5P_DEFAULT, block.data.data()) >= 0;
}

bool Hdf5ChunkWriter::submit(Hdf5RowBlock block, std::vector<unsigned char>& next) {
    if (threads_.empty()) {
        failed_ = !write(block, callerScratch_) || failed_;
        writeBack(block.data.size());
        next = std::move(block.data);
        next.clear();
        return !failed_;
    }
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return waiting_.size() + busy_ < depth_; });
    ++pending_[block.dataset];
    // A spare of the block's own size: a larger one would sit mostly unused in a smaller column.
    const size_t capacity = block.data.capacity();
    waiting_.push_back(std::move(block));
    next.clear();
    const auto spare = std::find_if(spare_.begin(), spare_.end(), [capacity](const auto& buffer) {
        return buffer.capacity() == capacity;
    });
    if (spare != spare_.end()) {
        next = std::move(*spare);
        spare_.erase(spare);
    }
    const bool ok = !failed_;
    lock.unlock();
    queued_.notify_one();
    return ok;
}

bool Hdf5ChunkWriter::drain(hid_t dataset) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this, dataset] { return !pending_.contains(dataset); });
    return !failed_;
}

// Starts the disk writing the file's dirty pages and returns; only under the lock.
void Hdf5ChunkWriter::writeBack(size_t bytes) {
    unsynced_ += bytes;
    if (descriptor_ >= 0 && unsynced_ >= kWriteBackBytes) {
        ::sync_file_range(descriptor_, 0, 0, SYNC_FILE_RANGE_WRITE);
        unsynced_ = 0;
    }
}

void Hdf5ChunkWriter::finish(Hdf5RowBlock& block, bool written) {
    failed_ = !written || failed_;
    writeBack(block.data.size());
    if (const auto found = pending_.find(block.dataset); --found->second == 0) {
        pending_.erase(found);
    }
    block.data.clear();
    // Buffers held here, waiting, being written or spare, stay within depth.
    if (waiting_.size() + busy_ + spare_.size() < depth_) {
        spare_.push_back(std::move(block.data));
    }
}

void Hdf5ChunkWriter::run() {
    // HDF5 keeps its error-printing choice per thread: this one stays as quiet as the caller's.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    Scratch scratch;
    std::unique_lock lock(mutex_);
    while (true) {
        queued_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty()) {
            return;
        }
        Hdf5RowBlock block = std::move(waiting_.front());
        waiting_.pop_front();
        ++busy_;
        lock.unlock();
        const bool written = write(block, scratch);
        lock.lock();
        --busy_;
        finish(block, written);
        finished_.notify_all();
    }
}

}  // namespace rayfold
