/*
 * Creates and writes scalar attributes on an HDF5 object. The typed writers pair a file type with
 * a memory type and pass writeScalar a pointer to the value; the root's set is a chain of such
 * calls. Handles release the HDF5 ids on return, and a refused step comes back as false.
 */
#include "app/output/Hdf5Attributes.h"

#include <string>

#include "app/output/Hdf5Handle.h"

namespace rayfold {

namespace {

bool writeScalar(hid_t object, const char* name, hid_t fileType, hid_t memoryType,
                 const void* value) {
    const Hdf5Handle space(H5Screate(H5S_SCALAR), H5Sclose);
    if (!space) {
        return false;
    }
    // Creation fails when the object already has an attribute of this name, so a second write
    // returns false and the first value stays.
    const Hdf5Handle attribute(
        H5Acreate2(object, name, fileType, space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    return attribute && H5Awrite(attribute.get(), memoryType, value) >= 0;
}

}  // namespace

bool writeTextAttribute(hid_t object, const char* name, std::string_view value,
                        H5T_cset_t charset) {
    // H5T_C_S1 itself is immutable, so a copy takes the variable length and character set.
    const Hdf5Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
    if (!type || H5Tset_size(type.get(), H5T_VARIABLE) < 0 ||
        H5Tset_cset(type.get(), charset) < 0) {
        return false;
    }
    // A variable-length string is written through a pointer to its terminated text.
    const std::string text(value);
    const char* pointer = text.c_str();
    return writeScalar(object, name, type.get(), type.get(), &pointer);
}

// The file type is little-endian on any machine, the memory type native; HDF5 converts between
// them.
bool writeUnsignedAttribute(hid_t object, const char* name, uint32_t value) {
    return writeScalar(object, name, H5T_STD_U32LE, H5T_NATIVE_UINT32, &value);
}

bool writeSignedAttribute(hid_t object, const char* name, int32_t value) {
    return writeScalar(object, name, H5T_STD_I32LE, H5T_NATIVE_INT32, &value);
}

bool writeRealAttribute(hid_t object, const char* name, double value) {
    return writeScalar(object, name, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, &value);
}

// Stops at the first attribute refused; those written before it remain.
bool writeRootAttributes(hid_t root, std::string_view schema,
                         const Hdf5FileDescription& description) {
    // A file name is bytes of the local encoding, not necessarily UTF-8.
    return writeTextAttribute(root, "schema", schema) &&
           writeTextAttribute(root, "rayfold_version", description.version) &&
           writeTextAttribute(root, "index_file", description.indexFileName, H5T_CSET_ASCII) &&
           writeRealAttribute(root, "origin_latitude", description.originLatitude) &&
           writeRealAttribute(root, "origin_longitude", description.originLongitude);
}

}  // namespace rayfold
