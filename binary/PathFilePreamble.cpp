/*
 * Reads the preamble of a path results file, trying the current form first and falling back to the
 * legacy one.
 */
#include <rayfold/binary/PathFilePreamble.h>

#include <cstdint>

#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/ReaderDiagnostics.h>

namespace tarvix::binary {

namespace {
constexpr size_t kCurrentReservedBytes = 7;
constexpr size_t kLegacyReservedBytes = 6;
}  // namespace

size_t readPathFilePreamble(BinaryFileHeader& header, BinaryStream& stream,
                            const char* legacyLine) {
    stream.seek(0, BinaryStream::FromStart);
    // The flag restarts here, so a later shortRead() speaks only of reads made from this point on.
    stream.clearShortRead();
    if (readHeaderPreamble(header, stream)) {
        return kCurrentReservedBytes;
    }
    remark(stream, DiagnosticKind::Note, legacyLine);
    header.kindName = legacyPathKindName(readLegacyPreamble(header, stream));
    return kLegacyReservedBytes;
}

}  // namespace tarvix::binary
