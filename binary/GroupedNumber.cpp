/*
 * Writes a count in decimal, with a comma wherever the digits still to come are a multiple of
 * three.
 */
#include <rayfold/binary/GroupedNumber.h>

namespace tarvix::binary {

std::string groupedNumber(uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        // Without i > 0, 123 would become ",123".
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text.push_back(',');
        }
        text.push_back(digits[i]);
    }
    return text;
}

}  // namespace tarvix::binary
