// Arbitrary bytes as a binary index file, plain or (when they carry the gzip magic) compressed,
// read from memory.
#include <cstdint>
#include <span>

#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/BinaryStream.h>

namespace {

// Small inputs keep a compressed one from inflating past what a run may hold.
constexpr size_t kMaxInputBytes = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInputBytes) {
        return -1;
    }
    tarvix::binary::BinaryStream stream;
    stream.openMemory(std::span<const uint8_t>(data, size), "index.bin.idx");
    // Damaged gzip data does not open; that is a verdict, not a fault.
    if (!stream.isOpen()) {
        return 0;
    }
    tarvix::binary::BinaryIndex index;
    tarvix::binary::readBinaryIndex(stream, index);
    return 0;
}
