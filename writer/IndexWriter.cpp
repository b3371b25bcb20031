/*
 * Serialises an index into memory: preamble, filler, the origin point, then four lists of
 * location, path, instance and antenna files. Each list starts with a u32 count taken from the
 * vector itself, so count and entries agree. File names are stored with their length in front, and
 * the version changes how antenna entries are laid out.
 */
#include "writer/IndexWriter.h"

#include "writer/PointWriter.h"

namespace tarvix::writer {

// No terminator is added: "a.b" becomes the count 3 and three characters, 7 bytes in all.
void writeCountedString(ByteWriter& out, const std::string& text) {
    out.u32(static_cast<uint32_t>(text.size())).raw(text);
}

std::vector<uint8_t> indexBytes(const binary::BinaryIndex& index, PreambleForm form) {
    ByteWriter out;
    const auto version = static_cast<uint16_t>(index.header.version);
    writePreamble(out, form, index.header.kindName, binary::IndexKind, version);
    out.u16(index.reserved);
    if (form == PreambleForm::Current) {
        // Building the string from an iterator range keeps zero bytes, which a C string conversion
        // would stop at.
        out.raw(std::string(index.filler.begin(), index.filler.end()));
    } else {
        out.raw(std::string(index.legacyFiller.begin(), index.legacyFiller.end()));
    }
    writePoint(out, index.origin);

    out.u32(static_cast<uint32_t>(index.locationFiles.size()));
    for (const auto& e : index.locationFiles) {
        writeCountedString(out, e.fileName);
        out.put(e.typeChar).i32(e.txSetId).i32(e.rxSetId).i32(e.locationSetId);
        out.i32(e.auxInt1).i32(e.auxInt2).f64(e.auxReal1).f64(e.auxReal2);
    }
    out.u32(static_cast<uint32_t>(index.pathFiles.size()));
    for (const auto& e : index.pathFiles) {
        writeCountedString(out, e.fileName);
        out.i32(e.txSetId).i32(e.rxSetId).i32(e.singlePointIndex);
        // typeChar closes a path entry, whereas in a location entry it comes right after the name.
        out.i32(e.auxInt1).i32(e.auxInt2).i32(e.kind).put(e.typeChar);
    }
    out.u32(static_cast<uint32_t>(index.instanceFiles.size()));
    for (const auto& name : index.instanceFiles) {
        writeCountedString(out, name);
    }
    out.u32(static_cast<uint32_t>(index.antennaFiles.size()));
    for (const auto& e : index.antennaFiles) {
        // Both lengths come before both texts here, so writeCountedString does not fit. Names of 5
        // and 3 characters give 4 + 4 + 5 + 3 + 4 = 20 bytes.
        if (version >= 2) {
            out.u32(static_cast<uint32_t>(e.fileName.size()));
            out.u32(static_cast<uint32_t>(e.auxName.size()));
            out.raw(e.fileName).raw(e.auxName).u32(e.auxWord);
        } else {
            writeCountedString(out, e.fileName);
        }
    }
    return out.bytes();
}

}  // namespace tarvix::writer
