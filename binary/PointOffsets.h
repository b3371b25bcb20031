#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace tarvix::binary {

// The offsets of a path results file's point lists, in the order of its points. A reader keeps
// them for as long as it reads the file, so they take 4 bytes each while every one fits in 32
// bits (a file under 4 GiB), and 8 bytes each once one does not.
class PointOffsets {
  public:
    using value_type = uint64_t;

    // Reads the offsets in order, by value.
    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = uint64_t;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = uint64_t;

        const_iterator() = default;
        const_iterator(const PointOffsets* offsets, size_t k) : offsets_(offsets), k_(k) {}
        uint64_t operator*() const { return (*offsets_)[k_]; }
        const_iterator& operator++() {
            ++k_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++k_;
            return before;
        }
        bool operator==(const const_iterator& other) const = default;

      private:
        const PointOffsets* offsets_ = nullptr;
        size_t k_ = 0;
    };
    using iterator = const_iterator;

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    size_t size() const { return wide_ ? wideValues_.size() : narrowValues_.size(); }
    bool empty() const { return size() == 0; }
    uint64_t operator[](size_t k) const { return wide_ ? wideValues_[k] : narrowValues_[k]; }
    // Each offset at least the one before it, as the simulator writes them.
    bool ascending() const { return ascending_; }
    std::vector<uint64_t> values() const;

    void clear();
    void reserve(size_t count);
    void push_back(uint64_t offset);

    bool operator==(const PointOffsets& other) const { return values() == other.values(); }

  private:
    void widen();

    std::vector<uint32_t> narrowValues_;
    std::vector<uint64_t> wideValues_;  // every offset, once one needs more than 32 bits
    bool wide_ = false;
    bool ascending_ = true;
};

}  // namespace tarvix::binary
