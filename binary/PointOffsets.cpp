/*
 * Keeps file offsets in 32-bit elements until one needs more, then moves them all to 64-bit ones;
 * it also notes whether they ascend.
 */
#include <rayfold/binary/PointOffsets.h>

#include <limits>

namespace tarvix::binary {

std::vector<uint64_t> PointOffsets::values() const {
    if (wide_) {
        return wideValues_;
    }
    return {begin(), end()};
}

void PointOffsets::clear() {
    narrowValues_ = {};
    wideValues_ = {};
    wide_ = false;
    ascending_ = true;
}

void PointOffsets::reserve(size_t count) {
    if (wide_) {
        wideValues_.reserve(count);
    } else {
        narrowValues_.reserve(count);
    }
}

void PointOffsets::push_back(uint64_t offset) {
    // Comparing with the last entry is enough; equal offsets still ascend.
    if (!empty() && offset < (*this)[size() - 1]) {
        ascending_ = false;
    }
    // Must precede the cast below, which would drop the high bits.
    if (!wide_ && offset > std::numeric_limits<uint32_t>::max()) {
        widen();
    }
    if (wide_) {
        wideValues_.push_back(offset);
    } else {
        narrowValues_.push_back(static_cast<uint32_t>(offset));
    }
}

void PointOffsets::widen() {
    wideValues_.reserve(narrowValues_.capacity());
    wideValues_.assign(narrowValues_.begin(), narrowValues_.end());
    narrowValues_ = {};
    wide_ = true;
}

}  // namespace tarvix::binary
