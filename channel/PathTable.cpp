/*
 * Checks a path table's counts and offsets in an order where later tests rely on earlier ones.
 */
#include <rayfold/channel/PathTable.h>

#include <limits>
#include <stdexcept>

namespace tarvix::channel {

void PathTable::check() const {
    constexpr size_t kMax = std::numeric_limits<size_t>::max();
    // Each product is formed only after a division has shown that it fits. A count of kMax is
    // refused because combinations() + 1 would wrap to 0.
    if ((txElements != 0 && points > kMax / txElements) ||
        (rxElements != 0 && points * txElements > kMax / rxElements) || combinations() == kMax) {
        throw std::invalid_argument("path table: too many combinations");
    }
    if (firstPath.size() != combinations() + 1) {
        throw std::invalid_argument(
            "path table: firstPath needs one offset per combination and one");
    }
    for (size_t c = 0; c < combinations(); ++c) {
        if (firstPath[c] > firstPath[c + 1]) {
            throw std::invalid_argument("path table: firstPath decreases");
        }
    }
    // Offsets do not decrease, so the last one bounds them all; it exists even with no
    // combinations.
    if (firstPath.back() > paths.size()) {
        throw std::invalid_argument("path table: firstPath runs past the paths");
    }
}

}  // namespace tarvix::channel
