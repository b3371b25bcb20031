#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace rayfold::python {

// Allocator of the arrays a whole pair's paths fill: a block of 2 MiB or more is aligned to
// 2 MiB and offered to the kernel for huge pages, so filling it takes one page fault per 2 MiB
// instead of one per 4 KiB (the faults cost more than decoding the paths). Smaller blocks are
// plain malloc.
template <typename T>
struct LargeArrayAllocator {
    using value_type = T;
    static constexpr size_t kHugePage = size_t{2} << 20;

    LargeArrayAllocator() = default;
    template <typename U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) {}

    T* allocate(size_t count) {
        const size_t bytes = count * sizeof(T);
        void* block = nullptr;
        if (bytes >= kHugePage) {
            const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
            block = std::aligned_alloc(kHugePage, rounded);
            if (block != nullptr) {
                madvise(block, rounded, MADV_HUGEPAGE);
            }
        } else {
            block = std::malloc(bytes == 0 ? 1 : bytes);
        }
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) { std::free(block); }

    template <typename U>
    bool operator==(const LargeArrayAllocator<U>&) const {
        return true;
    }
};

}  // namespace rayfold::python
