// Arbitrary bytes as a binary index file, plain or (when they carry the gzip magic) compressed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <rayfold/binary/BinaryIndex.h>
#include <rayfold/binary/BinaryStream.h>

namespace {

// Small inputs keep a compressed one from inflating past what a run may hold.
constexpr size_t kMaxInputBytes = 64 * 1024;

const std::string& scratchPath() {
    static const std::string path = [] {
        std::string pattern = "/tmp/rayfold-index-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            std::abort();
        }
        ::close(fd);
        return pattern;
    }();
    static const bool removedAtExit = std::atexit([] { std::remove(scratchPath().c_str()); }) == 0;
    (void)removedAtExit;
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInputBytes) {
        return -1;
    }
    const std::string& path = scratchPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size) {
        std::abort();
    }
    std::fclose(file);

    tarvix::binary::BinaryStream stream;
    stream.open(path, tarvix::binary::BinaryStream::Read, false);
    // Damaged gzip data does not open; that is a verdict, not a fault.
    if (!stream.isOpen()) {
        return 0;
    }
    tarvix::binary::BinaryIndex index;
    tarvix::binary::readBinaryIndex(stream, index);
    return 0;
}
