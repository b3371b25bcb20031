#pragma once

#include <cstddef>
#include <string>

#include <rayfold/binary/BinaryFileHeader.h>

namespace tarvix::binary {

class BinaryStream;

// The preamble of the path results files (path results and time series headers), read from
// offset 0. A legacy file is announced by reporting `legacyLine` to the stream's diagnostics and
// named by its 21-character legacy kind name. Returns the number of reserved bytes that follow the
// file's fixed fields: 7 after a current preamble, 6 after a legacy one.
size_t readPathFilePreamble(BinaryFileHeader& header, BinaryStream& stream, const char* legacyLine);

}  // namespace tarvix::binary
