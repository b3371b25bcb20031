#pragma once

#include <cstdint>
#include <ostream>

namespace tarvix::GCTP {

// Writes the object's address in hexadecimal without disturbing the stream's number format.
inline void WriteAddress(std::ostream& stream, const void* address) {
    const auto flags = stream.flags();
    stream << std::hex << reinterpret_cast<uintptr_t>(address);
    stream.flags(flags);
}

// Prefix text of a print-out line; a null prefix prints nothing.
inline const char* PrefixText(const char* prefix) {
    return prefix == nullptr ? "" : prefix;
}

}  // namespace tarvix::GCTP
