/*
 * Lays out the HDF5 group of one pair and fills its two large datasets box by box. The constructor
 * creates the group, its attributes, the small vectors and both datasets in turn, stopping at the
 * first failure; valid() tells the outcome. Writes then go straight to their place in the file, so
 * they may come in any order, but must match the shape fixed at construction. ok_ links them: once
 * one fails, later ones return false without touching the file, and close() reports it.
 */
#include "app/output/ChannelsPairGroup.h"

#include <algorithm>
#include <array>
#include <limits>

#include "app/output/Hdf5Attributes.h"

namespace rayfold {

namespace {

constexpr hsize_t kPositionChunk = 8192;
constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();

// {r, i} of two floats: the layout numpy's complex64 has, under the field names h5py reads as
// complex.
Hdf5Handle complexType(hid_t part) {
    // r at offset 0 and i at 4 in 8 bytes match std::complex<float> in memory, so such arrays can
    // be written directly. The part decides whether the type describes memory (native float) or
    // the file (little-endian).
    Hdf5Handle type(H5Tcreate(H5T_COMPOUND, 2 * sizeof(float)), H5Tclose);
    if (type && (H5Tinsert(type.get(), "r", 0, part) < 0 ||
                 H5Tinsert(type.get(), "i", sizeof(float), part) < 0)) {
        return {};
    }
    return type;
}

bool writeRealArrayAttribute(hid_t object, const char* name, std::span<const double> values) {
    const hsize_t dims[1] = {values.size()};
    const Hdf5Handle space(H5Screate_simple(1, dims, nullptr), H5Sclose);
    const Hdf5Handle attribute(
        space ? H5Acreate2(object, name, H5T_IEEE_F64LE, space.get(), H5P_DEFAULT, H5P_DEFAULT)
              : H5I_INVALID_HID,
        H5Aclose);
    return attribute && H5Awrite(attribute.get(), H5T_NATIVE_DOUBLE, values.data()) >= 0;
}

// The box of `count` values from `first` of the dataset's space.
Hdf5Handle boxOf(hid_t dataset, const hsize_t* first, const hsize_t* count) {
    // H5Dget_space returns a copy, so selecting in it leaves the dataset alone. HDF5 reads as many
    // entries of first and count as the dataset has dimensions.
    Hdf5Handle space(H5Dget_space(dataset), H5Sclose);
    if (space &&
        H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, first, nullptr, count, nullptr) < 0) {
        return {};
    }
    return space;
}

bool writeBox(hid_t dataset, hid_t memoryType, int rank, const hsize_t* first, const hsize_t* count,
              const void* values) {
    const Hdf5Handle fileSpace = boxOf(dataset, first, count);
    // The memory side is a full space of the box's own extents, so values must lie packed in the
    // dataset's row-major order, as many as the product of count.
    const Hdf5Handle memorySpace(H5Screate_simple(rank, count, nullptr), H5Sclose);
    return fileSpace && memorySpace &&
           H5Dwrite(dataset, memoryType, memorySpace.get(), fileSpace.get(), H5P_DEFAULT, values) >=
               0;
}

}  // namespace

// A point of 1 instance, 2 tx and 2 rx elements and 1024 subcarriers takes 4096 values or 32768
// bytes, so 32 points fill a chunk of 1048576 bytes; a pair of only 10 points gets 10. With 16 by
// 16 elements a point takes 2097152 bytes and the result is 0.
uint64_t ResponseShape::pointsPerChunk() const {
    const uint64_t bytes = valuesPerPoint() * kResponseValueBytes;
    if (bytes > kResponseChunkBytes) {
        return 0;
    }
    // Points without values still have positions, written a run at a time.
    const uint64_t fit = bytes == 0 ? kPositionChunk : kResponseChunkBytes / bytes;
    // At least 1 even for a pair without points, since 0 is kept for points larger than a chunk.
    return std::max<uint64_t>(1, std::min(points, fit));
}

ChannelsPairGroup::ChannelsPairGroup(hid_t file, const std::string& name,
                                     const ResponseShape& shape,
                                     std::span<const double> frequencies, double spacingHz,
                                     std::span<const double> carriers,
                                     const LocalPosition& txPosition)
    : shape_(shape),
      group_(H5Gcreate2(file, name.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose),
      complexType_(complexType(H5T_NATIVE_FLOAT)) {
    const std::array<double, 3> tx{txPosition.x, txPosition.y, txPosition.z};
    // The order matters: attributes and datasets go into group_, and a failed step keeps the later
    // ones from running.
    ok_ = group_ && complexType_ && writeAttributes(spacingHz, carriers) &&
          writeVector("frequencies_hz", frequencies, "Hz") && writeVector("tx_position", tx, "m") &&
          createResponses() && createPositions();
}

bool ChannelsPairGroup::writeAttributes(double spacingHz, std::span<const double> carriers) {
    return writeRealArrayAttribute(group_.get(), "carrier_hz", carriers) &&
           writeRealAttribute(group_.get(), "subcarrier_spacing_hz", spacingHz);
}

bool ChannelsPairGroup::writeVector(const char* name, std::span<const double> values,
                                    const char* units) {
    const hsize_t dims[1] = {values.size()};
    const Hdf5Handle space(H5Screate_simple(1, dims, nullptr), H5Sclose);
    const Hdf5Handle dataset(space ? H5Dcreate2(group_.get(), name, H5T_IEEE_F64LE, space.get(),
                                                H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT)
                                   : H5I_INVALID_HID,
                             H5Dclose);
    // An empty vector still gets its dataset, of length 0, but no values are written to it.
    return dataset &&
           (values.empty() || H5Dwrite(dataset.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL,
                                       H5P_DEFAULT, values.data()) >= 0) &&
           writeTextAttribute(dataset.get(), "units", units);
}

// Chunked along the receiver points (or one combination a chunk), unfiltered: the values of a
// response are as random as their phases.
bool ChannelsPairGroup::createResponses() {
    const hsize_t dims[5] = {shape_.points, shape_.instances, shape_.txElements, shape_.rxElements,
                             shape_.subcarriers};
    // The file's type is fixed as little-endian, while writes pass the native complexType_ and
    // HDF5 converts between them.
    const Hdf5Handle fileType = complexType(H5T_IEEE_F32LE);
    const Hdf5Handle space(H5Screate_simple(5, dims, nullptr), H5Sclose);
    const Hdf5Handle create(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    if (!fileType || !space || !create) {
        return false;
    }
    const std::complex<float> unknown(kUnknown, kUnknown);
    if (H5Pset_fill_value(create.get(), complexType_.get(), &unknown) < 0) {
        return false;
    }
    // HDF5 refuses chunk sizes of 0, so a pair with an empty dimension keeps the default layout,
    // which has no values to hold anyway.
    if (shape_.valuesPerPoint() > 0 && shape_.points > 0) {
        const uint64_t points = shape_.pointsPerChunk();
        // With 0 points a chunk, the chunk is {1, 1, 1, 1, subcarriers}, just what
        // writeCombination writes at once: at 65536 subcarriers that is 524288 bytes, within the
        // bound.
        const hsize_t chunk[5] = {points == 0 ? 1 : points, points == 0 ? 1 : shape_.instances,
                                  points == 0 ? 1 : shape_.txElements,
                                  points == 0 ? 1 : shape_.rxElements, shape_.subcarriers};
        if (H5Pset_chunk(create.get(), 5, chunk) < 0) {
            return false;
        }
    }
    responses_ = Hdf5Handle(H5Dcreate2(group_.get(), "H", fileType.get(), space.get(), H5P_DEFAULT,
                                       create.get(), H5P_DEFAULT),
                            H5Dclose);
    return static_cast<bool>(responses_);
}

bool ChannelsPairGroup::createPositions() {
    const hsize_t dims[2] = {shape_.points, 3};
    const Hdf5Handle space(H5Screate_simple(2, dims, nullptr), H5Sclose);
    const Hdf5Handle create(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    if (!space || !create || H5Pset_fill_value(create.get(), H5T_NATIVE_DOUBLE, &unknown) < 0) {
        return false;
    }
    if (shape_.points > 0) {
        // A chunk may not exceed a dimension of fixed size, so 100 points get chunks of 100 rows,
        // not 8192.
        const hsize_t chunk[2] = {std::min<hsize_t>(shape_.points, kPositionChunk), 3};
        if (H5Pset_chunk(create.get(), 2, chunk) < 0) {
            return false;
        }
    }
    positions_ = Hdf5Handle(H5Dcreate2(group_.get(), "rx_position", H5T_IEEE_F64LE, space.get(),
                                       H5P_DEFAULT, create.get(), H5P_DEFAULT),
                            H5Dclose);
    return positions_ && writeTextAttribute(positions_.get(), "units", "m");
}

bool ChannelsPairGroup::writePoints(uint64_t first, uint64_t count,
                                    std::span<const std::complex<float>> values,
                                    std::span<const double> positions) {
    if (!ok_ || count == 0) {
        return ok_;
    }
    const hsize_t start[5] = {first, 0, 0, 0, 0};
    const hsize_t size[5] = {count, shape_.instances, shape_.txElements, shape_.rxElements,
                             shape_.subcarriers};
    const hsize_t rows[2] = {count, 3};
    // The sizes are checked before HDF5 reads through the pointers: with 32 values a point, 10
    // points need 320 values and 30 coordinates. A pair without values still stores its positions,
    // and of start the second box uses just {first, 0}.
    ok_ = values.size() == count * shape_.valuesPerPoint() && positions.size() == count * 3 &&
          (shape_.valuesPerPoint() == 0 ||
           writeBox(responses_.get(), complexType_.get(), 5, start, size, values.data())) &&
          writeBox(positions_.get(), H5T_NATIVE_DOUBLE, 2, start, rows, positions.data());
    return ok_;
}

bool ChannelsPairGroup::writeCombination(uint64_t point, uint64_t instance, uint64_t tx,
                                         uint64_t rx, std::span<const std::complex<float>> values) {
    const hsize_t start[5] = {point, instance, tx, rx, 0};
    const hsize_t size[5] = {1, 1, 1, 1, shape_.subcarriers};
    ok_ = ok_ && values.size() == shape_.subcarriers &&
          writeBox(responses_.get(), complexType_.get(), 5, start, size, values.data());
    return ok_;
}

bool ChannelsPairGroup::writePosition(uint64_t point, const LocalPosition& position) {
    const double values[3] = {position.x, position.y, position.z};
    const hsize_t start[2] = {point, 0};
    const hsize_t rows[2] = {1, 3};
    ok_ = ok_ && writeBox(positions_.get(), H5T_NATIVE_DOUBLE, 2, start, rows, values);
    return ok_;
}

bool ChannelsPairGroup::close() {
    // The two datasets and the group are closed even after a failure, as the call stands before
    // the && in each line. Clearing ok_ makes later writes, and a second close(), return false.
    bool closed = ok_;
    closed = responses_.close() && closed;
    closed = positions_.close() && closed;
    closed = group_.close() && closed;
    ok_ = false;
    return closed;
}

}  // namespace rayfold
