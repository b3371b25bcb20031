#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <hdf5.h>

#include "app/output/Hdf5Handle.h"
#include "app/output/OutputForm.h"

namespace rayfold {

// The shape of one pair's frequency responses, H: receiver points x instances x tx elements x
// rx elements x subcarriers, and how it is cut into chunks along the receiver points.
struct ResponseShape {
    uint64_t points = 0;
    uint64_t instances = 0;
    uint64_t txElements = 0;
    uint64_t rxElements = 0;
    uint64_t subcarriers = 0;

    uint64_t combinationsPerPoint() const { return instances * txElements * rxElements; }
    uint64_t valuesPerPoint() const { return combinationsPerPoint() * subcarriers; }
    // Points per chunk; 0 when one point's values exceed a chunk, which then holds one
    // combination.
    uint64_t pointsPerChunk() const;
};

// Bytes of one complex64 value and of a chunk of H at most.
inline constexpr uint64_t kResponseValueBytes = 8;
inline constexpr uint64_t kResponseChunkBytes = uint64_t{1} << 20;

// The group of one pair in the channels file: its attributes, subcarrier offsets and
// transmitter position, written at once, and H and the receiver positions, written in runs of
// whole points (or, for points larger than a chunk, one combination at a time) as the walk goes.
// Values never written read as NaN.
class ChannelsPairGroup {
  public:
    ChannelsPairGroup(hid_t file, const std::string& name, const ResponseShape& shape,
                      std::span<const double> frequencies, double spacingHz,
                      std::span<const double> carriers, const LocalPosition& txPosition);

    bool valid() const { return ok_; }
    // H of points [first, first + count) (their every value, in H's order) and their positions
    // (x, y, z each).
    bool writePoints(uint64_t first, uint64_t count, std::span<const std::complex<float>> values,
                     std::span<const double> positions);
    // H of one combination of a point, and with the first of them the point's position.
    bool writeCombination(uint64_t point, uint64_t instance, uint64_t tx, uint64_t rx,
                          std::span<const std::complex<float>> values);
    bool writePosition(uint64_t point, const LocalPosition& position);
    bool close();

  private:
    bool writeAttributes(double spacingHz, std::span<const double> carriers);
    bool writeVector(const char* name, std::span<const double> values, const char* units);
    bool createResponses();
    bool createPositions();

    ResponseShape shape_;
    Hdf5Handle group_;
    Hdf5Handle complexType_;
    Hdf5Handle responses_;
    Hdf5Handle positions_;
    bool ok_ = false;
};

}  // namespace rayfold
