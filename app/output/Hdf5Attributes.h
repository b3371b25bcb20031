#pragma once

#include <cstdint>
#include <string_view>

#include <hdf5.h>

#include "app/output/Hdf5FileDescription.h"

namespace rayfold {

// Scalar attributes on a file, group or dataset; false when HDF5 refused one. Strings are
// variable-length, UTF-8 unless declared ASCII (bytes of a file name may be neither).
bool writeTextAttribute(hid_t object, const char* name, std::string_view value,
                        H5T_cset_t charset = H5T_CSET_UTF8);
bool writeUnsignedAttribute(hid_t object, const char* name, uint32_t value);
bool writeSignedAttribute(hid_t object, const char* name, int32_t value);
bool writeRealAttribute(hid_t object, const char* name, double value);

// The root attributes every HDF5 file of a results directory carries: its schema and what
// description says of the run and the directory.
bool writeRootAttributes(hid_t root, std::string_view schema,
                         const Hdf5FileDescription& description);

}  // namespace rayfold
