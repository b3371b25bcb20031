#include "app/output/Hdf5Column.h"

#include <cstring>

namespace rayfold {

namespace {

// Fast enough to keep pace with reading the inputs; the shuffle does most of the work.
constexpr unsigned kDeflateLevel = 1;

Hdf5Handle creationProperties(const Hdf5ColumnLayout& layout) {
    Hdf5Handle properties(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    const hsize_t chunk[2] = {layout.chunkRows, layout.width};
    const bool ok = properties &&
                    H5Pset_chunk(properties.get(), layout.width == 1 ? 1 : 2, chunk) >= 0 &&
                    (!layout.shuffle || H5Pset_shuffle(properties.get()) >= 0) &&
                    H5Pset_deflate(properties.get(), kDeflateLevel) >= 0 &&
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
    if (!space || !creation || !access ||
        H5Pset_chunk_cache(access.get(), H5D_CHUNK_CACHE_NSLOTS_DEFAULT, 0, 1.0) < 0) {
        return;
    }
    dataset_ = Hdf5Handle(H5Dcreate2(group, name, layout.fileType, space.get(), H5P_DEFAULT,
                                     creation.get(), access.get()),
                          H5Dclose);
    ok_ = static_cast<bool>(dataset_);
    if (ok_) {
        buffer_.resize(layout.chunkRows * layout.width * layout.elementSize);
    }
}

Hdf5Column::~Hdf5Column() {
    // Blocks of this dataset may still be waiting to be written.
    if (dataset_) {
        writer_.drain();
    }
}

bool Hdf5Column::append(const void* row) {
    if (!ok_) {
        return false;
    }
    const size_t rowBytes = layout_.width * layout_.elementSize;
    std::memcpy(buffer_.data() + buffered_ * rowBytes, row, rowBytes);
    ++buffered_;
    return buffered_ < layout_.chunkRows || flush();
}

bool Hdf5Column::flush() {
    if (!ok_ || buffered_ == 0) {
        return ok_;
    }
    Hdf5RowBlock block{dataset_.get(), layout_.memoryType, layout_.width,
                       written_,       buffered_,          std::move(buffer_)};
    ok_ = writer_.submit(std::move(block), buffer_);
    buffer_.resize(layout_.chunkRows * layout_.width * layout_.elementSize);
    written_ += buffered_;
    buffered_ = 0;
    return ok_;
}

bool Hdf5Column::closeWithRows(uint64_t rows) {
    if (flush() && writer_.drain() && rows > written_) {
        const hsize_t total[2] = {rows, layout_.width};
        ok_ = H5Dset_extent(dataset_.get(), total) >= 0;
        written_ = rows;
    }
    return close();
}

bool Hdf5Column::close() {
    const bool flushed = flush() && writer_.drain();
    const bool closed = dataset_.close();
    ok_ = false;
    return flushed && closed;
}

}  // namespace rayfold
