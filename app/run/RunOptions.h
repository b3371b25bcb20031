#pragma once

#include <string>

namespace rayfold {

// What a run is asked to do beyond its list of directories, whoever parsed it.
struct RunOptions {
    // Empty: each directory's files are written into the directory itself. Otherwise the files
    // of a results directory go to outputDirectory/NAME, NAME its own folder name.
    std::string outputDirectory;
};

}  // namespace rayfold
