#pragma once

#include <string>

#include <rayfold/binary/BinaryIndex.h>

namespace rayfold::python {

// One results directory with its binary index read.
struct ResultSetFile {
    std::string directory;  // absolute
    std::string indexPath;  // absolute
    tarvix::binary::BinaryIndex index;
};

// Finds the directory's single *.bin.idx and reads it. Throws FileError: the directory or the
// index missing, several index files, an index that cannot be opened or ends early.
ResultSetFile loadResultSetFile(const std::string& directory);

}  // namespace rayfold::python
