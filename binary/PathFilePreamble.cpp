#include "binary/PathFilePreamble.h"

#include <cstdint>
#include <iostream>

#include "binary/BinaryStream.h"

namespace tarvix::binary {

namespace {
constexpr size_t kCurrentReservedBytes = 7;
constexpr size_t kLegacyReservedBytes = 6;
}  // namespace

size_t readPathFilePreamble(BinaryFileHeader& header, BinaryStream& stream,
                            const char* legacyLine) {
    stream.seek(0, BinaryStream::FromStart);
    stream.clearShortRead();
    if (readHeaderPreamble(header, stream)) {
        return kCurrentReservedBytes;
    }
    std::cout << legacyLine << std::endl;
    stream.seek(0, BinaryStream::FromStart);
    // The tag test may have run past the end of a short legacy file.
    stream.clearShortRead();
    uint16_t code = 0;
    uint16_t version = 0;
    stream.readValue(code);
    if (stream.readValue(version)) {
        header.version = version;
    }
    header.kindName = legacyPathKindName(code);
    return kLegacyReservedBytes;
}

}  // namespace tarvix::binary
