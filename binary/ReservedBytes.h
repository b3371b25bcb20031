#pragma once

#include <array>
#include <cstddef>
#include <span>

#include <rayfold/binary/BinaryStream.h>

namespace tarvix::binary {

// A file kind keeps its reserved bytes in one array as long as both forms' together: a current
// file's fill the first currentBytes, a legacy file's the rest, so neither form's bytes are lost
// to the other and a file writes back as it was read.
template <typename Array>
auto reservedOfForm(Array& reserved, size_t currentBytes, bool current) {
    const std::span all(reserved);
    return current ? all.first(currentBytes) : all.subspan(currentBytes);
}

template <size_t N>
void readReserved(BinaryStream& stream, std::array<char, N>& reserved, size_t currentBytes,
                  bool current) {
    const std::span<char> part = reservedOfForm(reserved, currentBytes, current);
    stream.read(part.data(), 1, part.size());
}

}  // namespace tarvix::binary
