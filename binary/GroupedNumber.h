#pragma once

#include <cstdint>
#include <string>

namespace tarvix::binary {

// A count with thousands separators, as reasons show byte counts: 5236 -> "5,236".
std::string groupedNumber(uint64_t value);

}  // namespace tarvix::binary
