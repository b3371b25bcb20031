#pragma once

#include <memory>
#include <string>

#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/Diagnostics.h>
#include <rayfold/binary/DirectoryLoad.h>

namespace rayfold::python {

// One results directory with its binary index read.
struct ResultSetFile {
    std::string directory;  // absolute
    std::string indexPath;  // absolute
    tarvix::binary::BinaryIndex index;
    // The files every pair's reader shares, read once.
    std::shared_ptr<const tarvix::binary::DirectoryLoad> load;
};

// Finds the directory's single *.bin.idx and reads it. Throws FileError: the directory or the
// index missing, several index files, an index that cannot be opened or ends early.
ResultSetFile loadResultSetFile(const std::string& directory,
                                tarvix::binary::Diagnostics& diagnostics);

// Reads every location, instance and antenna file the index lists and throws a damaged-file
// error for the first that ends inside its data: the readers take such a file as far as it goes
// and say nothing, which would leave locations or antenna values silently missing. Files that
// do not open are left to the pair that needs them. The readers' remarks go to diagnostics.
void checkListedFiles(const ResultSetFile& set, tarvix::binary::Diagnostics& diagnostics);

}  // namespace rayfold::python
