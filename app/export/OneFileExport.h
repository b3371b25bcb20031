#pragma once

#include <string>

#include "app/base/DirectoryReport.h"

#include "app/output/Hdf5FileDescription.h"

namespace rayfold {

class DirectoryMessages;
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

// Ends an HDF5 file's export once its pairs are walked: a walk that failed with lines of its own
// while the file was sound leaves no file; otherwise the file is committed and counted, or its
// failure told as "Unable to write HDF5 file". Sets report.exported to the result.
template <typename Output>
bool commitHdf5File(Output& output, bool walked, DirectoryMessages& messages,
                    DirectoryReport& report);

template <typename Output>
bool commitHdf5File(Output& output, bool walked, DirectoryMessages& messages,
                    DirectoryReport& report) {
    report.exported = false;
    if (!walked && output.failure().empty()) {
        return false;
    }
    if (!output.commit()) {
        return tellUnwritable("HDF5 file", output.filePath(), output.failure(), messages);
    }
    countWrittenFile(output.filePath(), report);
    report.exported = true;
    return true;
}

}  // namespace rayfold
