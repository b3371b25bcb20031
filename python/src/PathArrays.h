#pragma once

#include <cstdint>
#include <vector>

#include <rayfold/binary/PathResults.h>

#include "LargeArrayAllocator.h"

namespace rayfold::python {

// Every value of the path lists of one or more receiver points, laid out for numpy: per path,
// per (path, t, r) and per (path, t, r, instance), C order, the points' paths one after the
// other.
template <typename T>
using LargeArray = std::vector<T, LargeArrayAllocator<T>>;

struct PathArrays {
    bool counted = false;  // the counts below are set
    size_t paths = 0;
    size_t txElements = 0;
    size_t rxElements = 0;
    size_t instances = 0;
    LargeArray<uint32_t> point;
    LargeArray<uint32_t> pathId;
    LargeArray<uint32_t> sourceId;
    LargeArray<double> aoaPhi;
    LargeArray<double> aoaTheta;
    LargeArray<double> aodPhi;
    LargeArray<double> aodTheta;
    LargeArray<double> power;
    LargeArray<double> phase;
    LargeArray<double> timeOfArrival;
};

// Reserves room for that many paths of blocks like this one.
void reservePathArrays(const tarvix::binary::PathListBlock& block, size_t paths, PathArrays& out);

// Appends the block's paths as those of receiver point `point`. The first block sets the
// element and instance counts; a later one with other counts throws QueryError, since its
// values would not fit the arrays' shape.
void appendPathArrays(const tarvix::binary::PathListBlock& block, uint32_t point, PathArrays& out);

}  // namespace rayfold::python
