#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/output/ChannelGrid.h"

namespace tarvix::binary {
class HeldFiles;
}

namespace rayfold {

// The form the paths are written in: CSV files, or per results directory one HDF5 file of the
// paths, one CSV file of their statistics, or one HDF5 file of the frequency responses.
enum class OutputFormat { Csv, Hdf5, Stats, Channels };

// What a run is asked to do beyond its list of directories, whoever parsed it.
struct RunOptions {
    // Empty: each directory's files are written into the directory itself. Otherwise the files
    // of a results directory go to outputDirectory/NAME, NAME its own folder name.
    std::string outputDirectory;
    OutputFormat format = OutputFormat::Csv;
    // Workers exporting at once; 0: as many as the cores the process may run on.
    unsigned jobs = 0;
    // Export only part shardIndex (1..shardCount) of the work; 1 of 1 is all of it.
    uint32_t shardIndex = 1;
    uint32_t shardCount = 1;
    // The channels form's OFDM grid.
    ChannelGrid channelGrid;
    // Directories, by the name the run is given, whose files are held in memory under that
    // (absolute) name instead of read from disk; their output is written as for any other.
    std::map<std::string, std::shared_ptr<const tarvix::binary::HeldFiles>> heldDirectories;
};

}  // namespace rayfold
