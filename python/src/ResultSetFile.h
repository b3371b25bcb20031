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

// Reads every location, instance and antenna file the index lists and throws a damaged-file
// error for the first that ends inside its data: the readers take such a file as far as it goes
// and say nothing, which would leave locations or antenna values silently missing. Files that
// do not open are left to the pair that needs them.
void checkListedFiles(const ResultSetFile& set);

}  // namespace rayfold::python
