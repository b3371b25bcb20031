#include "app/output/Hdf5ChunkWriter.h"

#include <utility>

#include "app/output/Hdf5Handle.h"

namespace rayfold {

namespace {

bool threadSafeLibrary() {
    hbool_t safe = false;
    return H5is_library_threadsafe(&safe) >= 0 && safe;
}

}  // namespace

Hdf5ChunkWriter::Hdf5ChunkWriter(size_t depth) : depth_(depth == 0 ? 1 : depth) {
    if (threadSafeLibrary()) {
        thread_ = std::thread([this] { run(); });
    }
}

Hdf5ChunkWriter::~Hdf5ChunkWriter() {
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
}

bool Hdf5ChunkWriter::write(const Hdf5RowBlock& block) {
    const int rank = block.width == 1 ? 1 : 2;
    const hsize_t total[2] = {block.start + block.rows, block.width};
    const hsize_t start[2] = {block.start, 0};
    const hsize_t count[2] = {block.rows, block.width};
    if (H5Dset_extent(block.dataset, total) < 0) {
        return false;
    }
    const Hdf5Handle fileSpace(H5Dget_space(block.dataset), H5Sclose);
    const Hdf5Handle memorySpace(H5Screate_simple(rank, count, nullptr), H5Sclose);
    return fileSpace && memorySpace &&
           H5Sselect_hyperslab(fileSpace.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) >=
               0 &&
           H5Dwrite(block.dataset, block.memoryType, memorySpace.get(), fileSpace.get(),
                    H5P_DEFAULT, block.data.data()) >= 0;
}

bool Hdf5ChunkWriter::submit(Hdf5RowBlock block, std::vector<unsigned char>& next) {
    if (!thread_.joinable()) {
        failed_ = !write(block) || failed_;
        next = std::move(block.data);
        next.clear();
        return !failed_;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.size() < depth_; });
    waiting_.push_back(std::move(block));
    next.clear();
    if (!spare_.empty()) {
        next = std::move(spare_.back());
        spare_.pop_back();
    }
    const bool ok = !failed_;
    lock.unlock();
    changed_.notify_all();
    return ok;
}

bool Hdf5ChunkWriter::drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && !busy_; });
    return !failed_;
}

void Hdf5ChunkWriter::run() {
    // HDF5 keeps its error-printing choice per thread: this one stays as quiet as the caller's.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty()) {
            return;
        }
        Hdf5RowBlock block = std::move(waiting_.front());
        waiting_.pop_front();
        busy_ = true;
        lock.unlock();
        changed_.notify_all();
        const bool written = write(block);
        block.data.clear();
        lock.lock();
        failed_ = !written || failed_;
        if (spare_.size() < depth_) {
            spare_.push_back(std::move(block.data));
        }
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace rayfold
