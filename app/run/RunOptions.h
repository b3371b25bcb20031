#pragma once

#include <string>

namespace rayfold {

// What a run is asked to do beyond its list of directories, whoever parsed it.
// The form the paths are written in: CSV files, or one HDF5 file per results directory.
enum class OutputFormat { Csv, Hdf5 };

struct RunOptions {
    // Empty: each directory's files are written into the directory itself. Otherwise the files
    // of a results directory go to outputDirectory/NAME, NAME its own folder name.
    std::string outputDirectory;
    OutputFormat format = OutputFormat::Csv;
};

}  // namespace rayfold
