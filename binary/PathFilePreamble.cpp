#include <rayfold/binary/PathFilePreamble.h>

#include <cstdint>
#include <iostream>

#include <rayfold/binary/BinaryStream.h>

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
    header.kindName = legacyPathKindName(readLegacyPreamble(header, stream));
    return kLegacyReservedBytes;
}

}  // namespace tarvix::binary
