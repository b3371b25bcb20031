#pragma once

#include <string>

#include <hdf5.h>

namespace rayfold {

// HDF5 cannot close a file whose last writes fail, and then crashes at exit on it. A file that
// is thrown away needs none of those writes: they go to an anonymous file in memory instead, so
// that the file then closes. The file on disk is left as it is.
void divertWritesToMemory(hid_t file);

// Whether path still names the regular file open as descriptor: nobody replaced or removed the
// temporary file while it was written.
bool namesOpenFile(const std::string& path, int descriptor);

}  // namespace rayfold
