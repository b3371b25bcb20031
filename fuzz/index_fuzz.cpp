// Arbitrary bytes as a binary index file, plain or (when they carry the gzip magic) compressed.
#include <unistd.h>

#include <cstdint>
#include <string>

#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/BinaryStream.h>

#include "fuzz/support/ScratchDirectory.h"

namespace {

// Small inputs keep a compressed one from inflating past what a run may hold.
constexpr size_t kMaxInputBytes = 64 * 1024;

const rayfold::fuzz::ScratchDirectory& scratch() {
    static const rayfold::fuzz::ScratchDirectory directory("index");
    return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInputBytes) {
        return -1;
    }
    const std::string path = scratch().pathOf("index.bin.idx");
    rayfold::fuzz::writeWholeFile(path, data, size);

    tarvix::binary::BinaryStream stream;
    stream.open(path, tarvix::binary::BinaryStream::Read, false);
    // The open stream keeps the data; a crash below then leaves no file behind.
    ::unlink(path.c_str());
    // Damaged gzip data does not open; that is a verdict, not a fault.
    if (!stream.isOpen()) {
        return 0;
    }
    tarvix::binary::BinaryIndex index;
    tarvix::binary::readBinaryIndex(stream, index);
    return 0;
}
