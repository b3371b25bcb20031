#pragma once

#include <cstdint>
#include <vector>

#include <rayfold/binary/PathResults.h>

namespace rayfold::python {

// Every value of a loaded path list, laid out for numpy: per path, per (path, t, r) and per
// (path, t, r, instance), C order.
struct PathArrays {
    size_t paths = 0;
    size_t txElements = 0;
    size_t rxElements = 0;
    size_t instances = 0;
    std::vector<uint32_t> pathId;
    std::vector<uint32_t> sourceId;
    std::vector<double> aoaPhi;
    std::vector<double> aoaTheta;
    std::vector<double> aodPhi;
    std::vector<double> aodTheta;
    std::vector<double> power;
    std::vector<double> phase;
    std::vector<double> timeOfArrival;
};

PathArrays pathArraysOf(const tarvix::binary::PathListBlock& block);

}  // namespace rayfold::python
