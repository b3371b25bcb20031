#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvix::binary {

// The rows of one query result in one flat table: every row has `width` values, stored row after
// row. One allocation per result however many rows it holds.
struct ResultRows {
    uint32_t width = 0;
    std::vector<double> values;

    size_t rowCount() const { return width == 0 ? 0 : values.size() / width; }
    const double* row(size_t i) const { return values.data() + i * width; }
    double* row(size_t i) { return values.data() + i * width; }

    void clear() {
        width = 0;
        values.clear();
    }
    // Empties the table for rows of a new width, keeping the storage.
    void reset(uint32_t rowWidth, size_t expectedRows = 0) {
        width = rowWidth;
        values.clear();
        values.reserve(expectedRows * rowWidth);
    }
    // Appends a zero-filled row and returns it for filling.
    double* addRow() {
        values.resize(values.size() + width, 0.0);
        return values.data() + values.size() - width;
    }
};

}  // namespace tarvix::binary
