#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "writer/ByteWriter.h"
#include "writer/Preamble.h"
#include <rayfold/binary/BinaryIndex.h>

namespace tarvix::writer {

// Writes an index in the current layout (kind name from index.header) or the legacy layout
// (kind code 5). The version written is index.header.version; it also selects the antenna
// entry layout. Filler fields are written as stored in the index.
std::vector<uint8_t> indexBytes(const binary::BinaryIndex& index, PreambleForm form);

// A counted string: u32 byte count, then the bytes.
void writeCountedString(ByteWriter& out, const std::string& text);

}  // namespace tarvix::writer
