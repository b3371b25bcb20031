#pragma once

#include <cstdint>
#include <string>

#include "writer/ByteWriter.h"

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

}  // namespace tarvix::writer
