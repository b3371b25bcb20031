#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <rayfold/binary/BinaryStream.h>

namespace tarvix::binary {

// Reading of counted lists and strings that never trusts a count beyond the data: storage is
// reserved only as far as the file can hold, and reading stops where the data ends. An entry
// that the data cuts short is not kept.
// List: a std::vector or a list with the same clear, reserve and push_back.
template <typename List, typename ReadOne>
void readBoundedList(BinaryStream& stream, uint64_t count, size_t minEntryBytes, List& list,
                     ReadOne readOne) {
    list.clear();
    list.reserve(stream.boundedCount(count, minEntryBytes));
    for (uint64_t i = 0; i < count && !stream.shortRead(); ++i) {
        typename List::value_type entry{};
        readOne(entry);
        if (stream.shortRead()) {
            break;
        }
        list.push_back(std::move(entry));
    }
}

// count values of a trivially copyable type, read as far as the data goes.
template <typename List>
void readBoundedValues(BinaryStream& stream, uint64_t count, List& values) {
    using T = typename List::value_type;
    readBoundedList(stream, count, sizeof(T), values, [&](T& value) { stream.readValue(value); });
}

// `length` bytes appended to text, read in chunks as far as the data goes.
void readBoundedBytes(BinaryStream& stream, uint64_t length, std::string& text);

// A stored name ends at its first NUL byte: the rest of its bytes is padding.
void cutAtNul(std::string& text);

// An unsigned 32-bit byte count and that many bytes; the text ends at the first NUL byte.
std::string readCountedString(BinaryStream& stream);

}  // namespace tarvix::binary
