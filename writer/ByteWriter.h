#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace tarvix::writer {

// Builds the little-endian, gap-free byte image of a result file. The mirror image of the
// product's readers, written independently of them.
class ByteWriter {
  public:
    template <typename T>
    ByteWriter& put(T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        // resize + memcpy rather than a ranged insert, which GCC 12 misreports as an overflow.
        const size_t at = bytes_.size();
        bytes_.resize(at + sizeof(T));
        std::memcpy(bytes_.data() + at, &value, sizeof(T));
        return *this;
    }
    ByteWriter& u8(uint8_t v) { return put(v); }
    ByteWriter& i8(int8_t v) { return put(v); }
    ByteWriter& u16(uint16_t v) { return put(v); }
    ByteWriter& u32(uint32_t v) { return put(v); }
    ByteWriter& i32(int32_t v) { return put(v); }
    ByteWriter& u64(uint64_t v) { return put(v); }
    ByteWriter& f32(float v) { return put(v); }
    ByteWriter& f64(double v) { return put(v); }
    ByteWriter& raw(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    ByteWriter& fill(size_t count, uint8_t byte) {
        bytes_.insert(bytes_.end(), count, byte);
        return *this;
    }
    ByteWriter& append(const std::vector<uint8_t>& other) {
        bytes_.insert(bytes_.end(), other.begin(), other.end());
        return *this;
    }
    // Overwrites a value written earlier (offset tables filled in after the data).
    template <typename T>
    void patch(size_t offset, T value) {
        std::memcpy(bytes_.data() + offset, &value, sizeof(T));
    }

    size_t size() const { return bytes_.size(); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t>& bytes() { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
};

// One gzip member holding bytes, as a file written with gzip would hold it.
std::vector<uint8_t> gzipBytes(const std::vector<uint8_t>& bytes);

// Writes bytes to path, plain or gzip-compressed; throws std::runtime_error on failure.
void saveFile(const std::string& path, const std::vector<uint8_t>& bytes, bool gzip = false);

}  // namespace tarvix::writer
