#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "writer/ByteWriter.h"
#include <rayfold/binary/ReservedBytes.h>

namespace tarvix::writer {

// The two forms generated files take; the code-tag preamble is only ever written directly.
enum class PreambleForm { Current, Legacy };

// "!tarvixio", "L", u16 name length, name, u16 version.
void writeCurrentPreamble(ByteWriter& out, const std::string& kindName, uint16_t version);
// u16 kind code, u16 version.
void writeLegacyPreamble(ByteWriter& out, uint16_t kindCode, uint16_t version);
// "!tarvixfdtd", "L", u16 file type code, u16 version.
void writeCodeTagPreamble(ByteWriter& out, uint16_t typeCode, uint16_t version);

// Current form with the kind's name, or legacy form with its code.
void writePreamble(ByteWriter& out, PreambleForm form, const std::string& kindName,
                   uint16_t kindCode, uint16_t version);

// The part of a kind's reserved bytes that a file of the form holds.
template <size_t N>
void writeReserved(ByteWriter& out, const std::array<char, N>& reserved, size_t currentBytes,
                   PreambleForm form) {
    const auto part = binary::reservedOfForm(reserved, currentBytes, form == PreambleForm::Current);
    out.raw(std::string(part.begin(), part.end()));
}

}  // namespace tarvix::writer
