/*
 * Gathers the path lists of several receiver points into flat parallel arrays, one block per
 * append. Each path has one slot in the id arrays, one per element pair in the angle arrays, and
 * one per pair and instance in the power, phase and time arrays, with the instance running
 * fastest, then receiver element, transmitter element and path. The first block fixes the element
 * and instance counts, because one set of strides has to fit all later blocks. Reserving
 * beforehand is optional and changes no sizes.
 */
#include "PathArrays.h"

#include <string>

#include "QueryError.h"

namespace rayfold::python {

namespace {

// Runs before anything in the arrays changes, so a mismatch throws with the earlier points intact.
// A first block without paths still fixes the counts.
void takeCounts(const tarvix::binary::PathListBlock& block, uint32_t point, PathArrays& out) {
    if (!out.counted) {
        out.counted = true;
        out.txElements = block.txElementCount();
        out.rxElements = block.rxElementCount();
        out.instances = block.instanceCount();
    } else if (out.txElements != block.txElementCount() ||
               out.rxElements != block.rxElementCount() || out.instances != block.instanceCount()) {
        throw QueryError("receiver point " + std::to_string(point) +
                         " lies in a file with other element or instance counts than the "
                         "points before it; read it in a call of its own");
    }
}

// Takes the total number of paths, not the number added. For 10 paths, 2 by 3 elements and 4
// instances, the id arrays hold 10, the angles 60 and the values 240.
void sizeFor(size_t paths, PathArrays& out) {
    const size_t pairs = paths * out.txElements * out.rxElements;
    for (LargeArray<uint32_t>* ids : {&out.point, &out.pathId, &out.sourceId}) {
        ids->resize(paths);
    }
    for (LargeArray<double>* angle : {&out.aoaPhi, &out.aoaTheta, &out.aodPhi, &out.aodTheta}) {
        angle->resize(pairs);
    }
    for (LargeArray<double>* value : {&out.power, &out.phase, &out.timeOfArrival}) {
        value->resize(pairs * out.instances);
    }
}

}  // namespace

// Takes the counts from the block, since those in out are not set until the first append.
void reservePathArrays(const tarvix::binary::PathListBlock& block, size_t paths, PathArrays& out) {
    const size_t pairs = paths * block.txElementCount() * block.rxElementCount();
    for (LargeArray<uint32_t>* ids : {&out.point, &out.pathId, &out.sourceId}) {
        ids->reserve(paths);
    }
    for (LargeArray<double>* angle : {&out.aoaPhi, &out.aoaTheta, &out.aodPhi, &out.aodTheta}) {
        angle->reserve(pairs);
    }
    for (LargeArray<double>* value : {&out.power, &out.phase, &out.timeOfArrival}) {
        value->reserve(pairs * block.instanceCount());
    }
}

void appendPathArrays(const tarvix::binary::PathListBlock& block, uint32_t point, PathArrays& out) {
    takeCounts(block, point, out);
    const size_t firstPath = out.paths;
    out.paths += block.pathCount();
    // Sized per point, so the zeros are written while the new tail is in the cache anyway.
    sizeFor(out.paths, out);
    // Both indices start just past the earlier points' data: after 5 paths with 2 by 3 elements
    // and 4 instances, pair is 30 and value 120.
    size_t pair = firstPath * out.txElements * out.rxElements;
    size_t value = pair * out.instances;
    for (size_t path = 0; path < block.pathCount(); ++path) {
        out.point[firstPath + path] = point;
        out.pathId[firstPath + path] = block.pathId(path);
        out.sourceId[firstPath + path] = block.sourceId(path);
        for (uint16_t t = 0; t < out.txElements; ++t) {
            // pair and value are never reset inside the loops, so the nesting order is the array
            // layout; reordering the loops would change what each index means.
            for (uint16_t r = 0; r < out.rxElements; ++r, ++pair) {
                double angles[4];
                block.angles(path, t, r, angles);
                out.aoaPhi[pair] = angles[0];
                out.aoaTheta[pair] = angles[1];
                out.aodPhi[pair] = angles[2];
                out.aodTheta[pair] = angles[3];
                for (uint16_t i = 0; i < out.instances; ++i, ++value) {
                    double triple[3];
                    block.triple(path, t, r, i, triple);
                    out.power[value] = triple[0];
                    out.phase[value] = triple[1];
                    out.timeOfArrival[value] = triple[2];
                }
            }
        }
    }
}

}  // namespace rayfold::python
