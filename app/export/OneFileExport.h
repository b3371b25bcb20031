#pragma once

#include <string>

#include "app/output/Hdf5FileDescription.h"

namespace rayfold {

class DirectoryMessages;
struct DirectoryReport;
struct ResultSet;

// What the forms that write one file per results directory (paths.h5, stats.csv, channels.h5)
// share.

// The folder the file goes to: the set's output folder, else its own directory.
std::string oneFileFolder(const ResultSet& set);

// The root attributes of the set's HDF5 files.
Hdf5FileDescription describeHdf5File(const ResultSet& set);

// "  Error: Unable to write WHAT: PATH" and the reason why; false, for the caller to return.
bool tellUnwritable(const std::string& what, const std::string& path, const std::string& failure,
                    DirectoryMessages& messages);

// The file, and its size as it is on disk, into report.
void countWrittenFile(const std::string& path, DirectoryReport& report);

}  // namespace rayfold
