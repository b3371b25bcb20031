#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "app/PathRecords.h"

namespace tarvix::binary {
struct PathFileEntry;
}

namespace rayfold {

// The pairs of a path identifier text, in text order, keeping only the path types the CIR and
// angle queries return (specular 1, display 3, diffuse_scattering 4). Tokens are separated by
// ASCII white space and taken in pairs: an unsigned decimal 32-bit identifier, then a word. A
// token that is not such an identifier where one is due ends the reading; the pairs read so
// far are kept. Words are kept as raw bytes, so they reach the CSV file unchanged.
std::vector<PathIdEntry> parsePathIds(std::string_view text);

// Reads and parses the file at path (local 8-bit name). Empty when it is not a regular file or
// cannot be opened or read through to its end.
std::optional<std::vector<PathIdEntry>> readPathIdFile(const std::string& path);

// The identifier entries of one receiver point of an index entry, read from its ".p2m" file in
// the canonical directory. Monostatic results name that file by the receiver point on both
// sides. A file that cannot be read gives the "Path ids file" warning line and no entries.
std::vector<PathIdEntry> pathIdsOfPoint(const tarvix::binary::PathFileEntry& entry,
                                        const QString& canonicalDirectory, uint32_t point);

}  // namespace rayfold
