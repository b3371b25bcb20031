#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <hdf5.h>

#include "app/output/Hdf5ChunkWriter.h"
#include "app/output/Hdf5Handle.h"

namespace rayfold {

// How the rows of one dataset are stored: element types, elements per row (1 for a column,
// 3 for a position) and rows per chunk.
struct Hdf5ColumnLayout {
    hid_t fileType = H5I_INVALID_HID;
    hid_t memoryType = H5I_INVALID_HID;
    size_t elementSize = 0;
    hsize_t width = 1;
    hsize_t chunkRows = 65536;
    bool shuffle = true;  // byte shuffle before deflate; not for variable-length data
    // Deflate finds runs of one byte alone, and stores the shuffled bytes that hold neither runs
    // nor an uneven spread of values: the path values' doubles hold little else a longer match
    // would find (a fifth of the time, no larger). Not for a grid's positions, which repeat.
    bool runsOnly = false;
    bool variableLength = false;   // rows point at data HDF5 keeps elsewhere: never stored
    const double* fill = nullptr;  // fill value of a double dataset; HDF5's default otherwise
};

// A dataset that grows by appended rows, chunked and compressed. Rows gather in a buffer of
// one chunk and go to the writer a whole chunk at a time, so memory stays the same however many
// rows the dataset ends with. After a failure every call returns false.
class Hdf5Column {
  public:
    Hdf5Column(hid_t group, const char* name, const Hdf5ColumnLayout& layout,
               Hdf5ChunkWriter& writer);
    ~Hdf5Column();
    Hdf5Column(const Hdf5Column&) = delete;
    Hdf5Column& operator=(const Hdf5Column&) = delete;

    bool valid() const { return ok_; }
    hid_t dataset() const { return dataset_.get(); }
    uint64_t rows() const { return written_ + buffered_; }

    // One row: layout.width elements of layout.memoryType.
    bool append(const void* row);
    // `count` rows, each `stride` bytes after the one before, from `first` on: a field of an
    // array of records.
    bool appendStrided(const void* first, size_t stride, size_t count);
    bool close();
    // Closes with at least `rows` rows; those never appended read as the fill value.
    bool closeWithRows(uint64_t rows);

  private:
    size_t chunkBytes() const;
    bool stored() const;
    void startChunk();
    // Hands the buffered rows to the writer.
    bool flush();

    Hdf5ChunkWriter& writer_;
    Hdf5Handle dataset_;
    Hdf5ColumnLayout layout_;
    std::vector<unsigned char> buffer_;
    hsize_t buffered_ = 0;
    hsize_t written_ = 0;
    bool ok_ = false;
};

}  // namespace rayfold
