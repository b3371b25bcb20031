// Location, antenna and instances readers on arbitrary bytes. The first byte picks the reader
// (low two bits) and plain or gzip storage (bit 2); the rest is the file.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "writer/ByteWriter.h"
#include <rayfold/binary/AntennaData.h>
#include <rayfold/binary/BinaryStream.h>
#include <rayfold/binary/Instances.h>
#include <rayfold/binary/Locations.h>

using namespace tarvix;

namespace {

template <typename Object>
void readInto(binary::BinaryStream& stream, Object& object) {
    stream >> object;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The readers' diagnostics would drown the fuzzer's own report.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        return 0;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t selector = data[0];
    const std::vector<uint8_t> bytes(data + 1, data + size);
    const bool gzip = (selector & 4) != 0;
    const std::vector<uint8_t> stored = gzip ? writer::gzipBytes(bytes) : bytes;

    binary::BinaryStream stream;
    stream.openMemory(stored);
    if (!stream.isOpen()) {
        return 0;
    }
    switch (selector & 3) {
        case 0: {
            binary::StationaryLocations set(0);
            readInto(stream, set);
            break;
        }
        case 1: {
            binary::TimeSeriesLocations set(0);
            readInto(stream, set);
            break;
        }
        case 2: {
            binary::AntennaData antenna(stream);
            readInto(stream, antenna);
            double value = 0.0;
            antenna.gainFactorAt(0, value);
            antenna.scaleAt(-1, value);
            break;
        }
        default: {
            binary::Instances set;
            readInto(stream, set);
            break;
        }
    }
    return 0;
}
