#include "PathArrays.h"

namespace rayfold::python {

namespace {

void sizeFor(PathArrays& out) {
    const size_t pairs = out.paths * out.txElements * out.rxElements;
    out.pathId.resize(out.paths);
    out.sourceId.resize(out.paths);
    for (std::vector<double>* angle : {&out.aoaPhi, &out.aoaTheta, &out.aodPhi, &out.aodTheta}) {
        angle->resize(pairs);
    }
    for (std::vector<double>* value : {&out.power, &out.phase, &out.timeOfArrival}) {
        value->resize(pairs * out.instances);
    }
}

}  // namespace

PathArrays pathArraysOf(const tarvix::binary::PathListBlock& block) {
    PathArrays out;
    out.paths = block.pathCount();
    out.txElements = block.txElementCount();
    out.rxElements = block.rxElementCount();
    out.instances = block.instanceCount();
    sizeFor(out);
    size_t pair = 0;
    size_t value = 0;
    for (size_t path = 0; path < out.paths; ++path) {
        out.pathId[path] = block.pathId(path);
        out.sourceId[path] = block.sourceId(path);
        for (uint16_t t = 0; t < out.txElements; ++t) {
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
    return out;
}

}  // namespace rayfold::python
