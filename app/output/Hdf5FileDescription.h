#pragma once

#include <string>

namespace rayfold {

// What an HDF5 file of a results directory (paths.h5, channels.h5) says of the run and the
// directory as a whole, in its root attributes.
struct Hdf5FileDescription {
    std::string version;        // rayfold's version text
    std::string indexFileName;  // the directory's index file, name only
    double originLatitude = 0;  // degrees: the centre of the local frame
    double originLongitude = 0;
};

}  // namespace rayfold
