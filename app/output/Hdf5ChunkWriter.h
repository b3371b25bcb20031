#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <hdf5.h>

namespace rayfold {

// One block of rows bound for a dataset: the dataset is extended to `total` rows and the rows
// `start` to start + rows - 1 are written from data.
struct Hdf5RowBlock {
    hid_t dataset = H5I_INVALID_HID;
    hid_t memoryType = H5I_INVALID_HID;
    hsize_t width = 1;
    hsize_t start = 0;
    hsize_t rows = 0;
    std::vector<unsigned char> data;
};

// Writes blocks of rows on a thread of its own, in the order given, so that compressing a
// chunk overlaps with reading the next ones. At most `depth` blocks wait at a time: memory stays
// bounded and a caller that outruns the disk waits. Without HDF5's thread-safe build every block
// is written at once on the caller's thread.
class Hdf5ChunkWriter {
  public:
    explicit Hdf5ChunkWriter(size_t depth = 16);
    ~Hdf5ChunkWriter();
    Hdf5ChunkWriter(const Hdf5ChunkWriter&) = delete;
    Hdf5ChunkWriter& operator=(const Hdf5ChunkWriter&) = delete;

    // Takes the block and puts an emptied buffer to fill next into `next`. False once any
    // write has failed.
    bool submit(Hdf5RowBlock block, std::vector<unsigned char>& next);
    // Waits until every block given so far is written; false when any write failed.
    bool drain();

  private:
    static bool write(const Hdf5RowBlock& block);
    void run();

    size_t depth_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Hdf5RowBlock> waiting_;
    std::vector<std::vector<unsigned char>> spare_;
    bool busy_ = false;
    bool stopping_ = false;
    bool failed_ = false;
    std::thread thread_;  // last: started once the members above exist
};

}  // namespace rayfold
