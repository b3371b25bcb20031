#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>

namespace rayfold::python {

// Rows of the structured arrays the queries return.
struct CirRecord {
    uint32_t pathId;
    uint32_t sourceId;
    double power;
    double phase;
    double timeOfArrival;
};

struct AngleRecord {
    uint32_t pathId;
    uint32_t sourceId;
    double aoaPhi;
    double aoaTheta;
    double aodPhi;
    double aodTheta;
    double power;
};

// Radar cross section per path of the aggregate paths; the time-bin paths add a time.
struct RadarCrossSectionRecord {
    double sigma1;
    double phase1;
    double sigma2;
    double phase2;
};

struct TimedRadarCrossSectionRecord {
    double sigma1;
    double phase1;
    double sigma2;
    double phase2;
    double timeOfArrival;
};

// The statistics of one combination (receiver point, elements, instance), SI units.
struct StatisticsRecord {
    uint32_t point;
    uint16_t txElement;
    uint16_t rxElement;
    uint16_t instance;
    uint32_t paths;
    double power;
    double pathGain;
    double strongestPower;
    double strongestToa;
    double firstToa;
    double meanDelay;
    double delaySpread;
    double arrivalAzimuthSpread;
    double departureAzimuthSpread;
    double arrivalZenithSpread;
    double departureZenithSpread;
    double kFactor;
    int8_t lineOfSight;
};

// Registers the record dtypes with numpy; once, at module load.
void registerRecordTypes();

// A numpy array over the vector's storage, which the array then owns: no copy.
template <typename T, typename Allocator>
pybind11::array_t<T> arrayOwning(std::vector<T, Allocator>&& values,
                                 std::vector<pybind11::ssize_t> shape) {
    using Vector = std::vector<T, Allocator>;
    auto owned = std::make_unique<Vector>(std::move(values));
    T* data = owned->data();
    pybind11::capsule owner(owned.get(), [](void* held) { delete static_cast<Vector*>(held); });
    owned.release();
    return pybind11::array_t<T>(std::move(shape), data, owner);
}

}  // namespace rayfold::python
