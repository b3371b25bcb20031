/*
 * Writes the opening bytes that identify a file's kind and version, either as a tagged name or as
 * bare codes. writePreamble chooses between the current and legacy forms.
 */
#include "writer/Preamble.h"

namespace tarvix::writer {

void writeCurrentPreamble(ByteWriter& out, const std::string& kindName, uint16_t version) {
    // The length lets the name go without a terminator; the whole preamble takes 14 bytes plus the
    // name.
    out.raw("!tarvixio").raw("L").u16(static_cast<uint16_t>(kindName.size())).raw(kindName);
    out.u16(version);
}

void writeLegacyPreamble(ByteWriter& out, uint16_t kindCode, uint16_t version) {
    out.u16(kindCode).u16(version);
}

void writeCodeTagPreamble(ByteWriter& out, uint16_t typeCode, uint16_t version) {
    out.raw("!tarvixfdtd").raw("L").u16(typeCode).u16(version);
}

// Callers pass both name and code; the form decides which one is used, and the other is ignored.
void writePreamble(ByteWriter& out, PreambleForm form, const std::string& kindName,
                   uint16_t kindCode, uint16_t version) {
    if (form == PreambleForm::Current) {
        writeCurrentPreamble(out, kindName, version);
    } else {
        writeLegacyPreamble(out, kindCode, version);
    }
}

}  // namespace tarvix::writer
