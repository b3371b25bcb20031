#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <hdf5.h>

namespace rayfold {

// The deflate level every dataset declares and every stored chunk is compressed at: fast
// enough to keep pace with reading the inputs; the shuffle does most of the work.
inline constexpr unsigned kHdf5DeflateLevel = 1;

// One block of rows bound for a dataset whose extent already covers them: the rows `start` to
// start + rows - 1, from data.
struct Hdf5RowBlock {
    hid_t dataset = H5I_INVALID_HID;
    hid_t memoryType = H5I_INVALID_HID;
    hsize_t width = 1;
    hsize_t start = 0;
    hsize_t rows = 0;
    // A stored block is one whole chunk (start on a chunk boundary, data padded to the chunk's
    // size) that the writer shuffles (by shuffleSize bytes, unless 0) and deflates itself, as the
    // dataset's filters would, and writes as it is kept in the file. Any other block goes
    // through HDF5's own filters.
    bool stored = false;
    size_t shuffleSize = 0;
    // Deflated with runs of one byte alone (zlib's Z_RLE), each shuffled byte k on its own and
    // stored where that gains nothing.
    bool runsOnly = false;
    std::vector<unsigned char> data;
};

// Writes blocks of rows on threads of their own, so that compressing chunks overlaps with
// reading the next ones and with each other: HDF5 runs its filters under its one lock, so
// stored blocks are compressed outside it. At most about twice as many blocks as threads are
// held at a time: memory stays bounded and a caller that outruns the compression waits, while
// the burst of one block per column that a range of rows gives does not. Without HDF5's
// thread-safe build every block is written at once on the caller's thread.
class Hdf5ChunkWriter {
  public:
    explicit Hdf5ChunkWriter(unsigned threads = 1);
    ~Hdf5ChunkWriter();
    Hdf5ChunkWriter(const Hdf5ChunkWriter&) = delete;
    Hdf5ChunkWriter& operator=(const Hdf5ChunkWriter&) = delete;

    // Whether blocks are written on threads of their own (HDF5 is thread-safe here).
    static bool threaded();

    // Takes the block and puts an emptied buffer to fill next into `next`. False once any
    // write has failed.
    bool submit(Hdf5RowBlock block, std::vector<unsigned char>& next);
    // Waits until every block of the dataset given so far is written; false when any write
    // failed.
    bool drain(hid_t dataset);
    // The descriptor of the file the blocks go to: its pages are handed to the disk as they fill,
    // so that the file's final sync has little left to wait for.
    void writeBackTo(int descriptor) { descriptor_ = descriptor; }

  private:
    struct Scratch {
        std::vector<unsigned char> shuffled;
        std::vector<unsigned char> compressed;
    };

    static bool write(const Hdf5RowBlock& block, Scratch& scratch);
    static bool writeStored(const Hdf5RowBlock& block, Scratch& scratch);
    void writeBack(size_t bytes);
    void run();
    void finish(Hdf5RowBlock& block, bool written);

    size_t depth_ = 1;
    std::mutex mutex_;
    std::condition_variable queued_;    // for the threads: a block waits, or they stop
    std::condition_variable finished_;  // for the callers: a block is written
    std::deque<Hdf5RowBlock> waiting_;
    std::map<hid_t, size_t> pending_;  // blocks given and not yet written, per dataset
    std::vector<std::vector<unsigned char>> spare_;
    Scratch callerScratch_;  // without threads
    size_t busy_ = 0;        // blocks being written
    int descriptor_ = -1;
    size_t unsynced_ = 0;  // bytes stored since the last hand-over to the disk
    bool stopping_ = false;
    bool failed_ = false;
    std::vector<std::thread> threads_;  // last: started once the members above exist
};

}  // namespace rayfold
