/*
 * Grows a chunked, compressed dataset from appended rows. Rows collect in a one-chunk buffer; when
 * it is full, or on closing, flush extends the dataset and moves the buffer to the shared writer,
 * which gives back an emptied one to fill next. Closing must come last, since it sends the partial
 * chunk and waits for this dataset's blocks before releasing it. One flag carries the state: it
 * turns true once the dataset exists, and false on a failure or on closing.
 */
#include "app/output/Hdf5Column.h"

#include <algorithm>
#include <cstring>

namespace rayfold {

namespace {

// Shuffle is added before deflate because HDF5 applies filters in the order they are set, and the
// writer prepares stored chunks in that same order. The chunk's rank must match the dataspace's:
// one dimension for width 1, else two.
Hdf5Handle creationProperties(const Hdf5ColumnLayout& layout) {
    Hdf5Handle properties(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    const hsize_t chunk[2] = {layout.chunkRows, layout.width};
    const bool ok = properties &&
                    H5Pset_chunk(properties.get(), layout.width == 1 ? 1 : 2, chunk) >= 0 &&
                    (!layout.shuffle || H5Pset_shuffle(properties.get()) >= 0) &&
                    H5Pset_deflate(properties.get(), kHdf5DeflateLevel) >= 0 &&
                    (layout.fill == nullptr ||
                     H5Pset_fill_value(properties.get(), H5T_NATIVE_DOUBLE, layout.fill) >= 0);
    return ok ? std::move(properties) : Hdf5Handle();
}

}  // namespace

Hdf5Column::Hdf5Column(hid_t group, const char* name, const Hdf5ColumnLayout& layout,
                       Hdf5ChunkWriter& writer)
    : writer_(writer), layout_(layout) {
    const int rank = layout.width == 1 ? 1 : 2;
    const hsize_t dims[2] = {0, layout.width};
    const hsize_t maxDims[2] = {H5S_UNLIMITED, layout.width};
    const Hdf5Handle space(H5Screate_simple(rank, dims, maxDims), H5Sclose);
    const Hdf5Handle creation = creationProperties(layout);
    // Rows arrive in whole chunks: a chunk cache would only copy them once more.
    const Hdf5Handle access(H5Pcreate(H5P_DATASET_ACCESS), H5Pclose);
    // Returning here leaves ok_ false, so valid() reports the failure and later appends are
    // refused.
    if (!space || !creation || !access ||
        H5Pset_chunk_cache(access.get(), H5D_CHUNK_CACHE_NSLOTS_DEFAULT, 0, 1.0) < 0) {
        return;
    }
    dataset_ = Hdf5Handle(H5Dcreate2(group, name, layout.fileType, space.get(), H5P_DEFAULT,
                                     creation.get(), access.get()),
                          H5Dclose);
    ok_ = static_cast<bool>(dataset_);
    if (ok_) {
        startChunk();
    }
}

// Waits but does not flush: rows still in the buffer are lost unless close or closeWithRows ran
// first.
Hdf5Column::~Hdf5Column() {
    // Blocks of this dataset may still be waiting to be written.
    if (dataset_) {
        writer_.drain(dataset_.get());
    }
}

// A full buffer is flushed at once, so there is room for one more row on entry. Of variable-length
// data only the pointers are copied: what they point at must last until the block is written.
bool Hdf5Column::append(const void* row) {
    if (!ok_) {
        return false;
    }
    const size_t rowBytes = layout_.width * layout_.elementSize;
    std::memcpy(buffer_.data() + buffered_ * rowBytes, row, rowBytes);
    ++buffered_;
    return buffered_ < layout_.chunkRows || flush();
}

namespace {

// A size known at compile time lets each memcpy become a plain load and store.
template <size_t Size>
void gather(unsigned char* to, const unsigned char* from, size_t stride, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        std::memcpy(to + k * Size, from + k * stride, Size);
    }
}

void gather(unsigned char* to, const unsigned char* from, size_t size, size_t stride,
            size_t count) {
    switch (size) {
        case 1:
            return gather<1>(to, from, stride, count);
        case 4:
            return gather<4>(to, from, stride, count);
        case 8:
            return gather<8>(to, from, stride, count);
        default:
            for (size_t k = 0; k < count; ++k) {
                std::memcpy(to + k * size, from + k * stride, size);
            }
    }
}

}  // namespace

bool Hdf5Column::appendStrided(const void* first, size_t stride, size_t count) {
    const size_t rowBytes = layout_.width * layout_.elementSize;
    const auto* from = static_cast<const unsigned char*>(first);
    while (ok_ && count > 0) {
        // Fills up the current chunk first: with 65536 rows per chunk, 65000 buffered and 1000
        // given, this takes 536, flushes, then takes 464.
        const size_t rows = std::min<size_t>(count, layout_.chunkRows - buffered_);
        gather(buffer_.data() + buffered_ * rowBytes, from, rowBytes, stride, rows);
        buffered_ += rows;
        from += rows * stride;
        count -= rows;
        // The result of flush is kept in ok_, which ends the loop on failure.
        if (buffered_ == layout_.chunkRows) {
            flush();
        }
    }
    return ok_;
}

size_t Hdf5Column::chunkBytes() const {
    return layout_.chunkRows * layout_.width * layout_.elementSize;
}

bool Hdf5Column::stored() const {
    return !layout_.variableLength;
}

// Rows past the last one appended read as the fill value once the dataset grows over them:
// a stored chunk is kept as it is, so its unused rows must hold that value already.
void Hdf5Column::startChunk() {
    // The layout holds only a pointer to the fill value, read again for each new chunk, so the
    // value must outlive the column.
    if (layout_.fill == nullptr || !stored()) {
        buffer_.assign(chunkBytes(), 0);
        return;
    }
    buffer_.resize(chunkBytes());
    double* values = reinterpret_cast<double*>(buffer_.data());
    std::fill(values, values + buffer_.size() / sizeof(double), *layout_.fill);
}

bool Hdf5Column::flush() {
    if (!ok_ || buffered_ == 0) {
        return ok_;
    }
    // Extents only grow, in the order of the rows, whatever order the writer's threads take.
    const hsize_t total[2] = {written_ + buffered_, layout_.width};
    if (H5Dset_extent(dataset_.get(), total) < 0) {
        return ok_ = false;
    }
    // A block starts on a chunk boundary because a partial chunk is flushed only on closing: after
    // one full chunk of 65536 rows, 100 more go out with start 65536 and extent 65636.
    Hdf5RowBlock block{dataset_.get(),
                       layout_.memoryType,
                       layout_.width,
                       written_,
                       buffered_,
                       stored(),
                       stored() && layout_.shuffle ? layout_.elementSize : 0,
                       layout_.runsOnly,
                       std::move(buffer_)};
    // Blocks that aren't stored are written by row count, so the unused tail is cut; a stored one
    // keeps its full chunk size.
    if (!stored()) {
        block.data.resize(buffered_ * layout_.width * layout_.elementSize);
    }
    ok_ = writer_.submit(std::move(block), buffer_);
    // The buffer returned is empty, so it must be sized and filled again before the next row is
    // copied in.
    startChunk();
    written_ += buffered_;
    buffered_ = 0;
    return ok_;
}

// With 10 rows appended and 100 asked for, the extent grows to 100 and rows 10 to 99 read as fill.
// Asking for fewer than were appended cuts nothing.
bool Hdf5Column::closeWithRows(uint64_t rows) {
    if (flush() && writer_.drain(dataset_.get()) && rows > written_) {
        const hsize_t total[2] = {rows, layout_.width};
        ok_ = H5Dset_extent(dataset_.get(), total) >= 0;
        written_ = rows;
    }
    return close();
}

// The dataset is released even when flushing failed. The writer's failure flag is shared, so a
// failed write of another column makes this return false too.
bool Hdf5Column::close() {
    const bool flushed = flush() && writer_.drain(dataset_.get());
    const bool closed = dataset_.close();
    ok_ = false;
    return flushed && closed;
}

}  // namespace rayfold
