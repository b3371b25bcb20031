/*
 * Both calls end in std::endl, so nothing of theirs stays buffered; reason() also flushes
 * std::cout first, which keeps the order of merged streams.
 */
#include "app/base/StandardStreamMessages.h"

#include <iostream>

namespace rayfold {

void StandardStreamMessages::line(MessageKind, std::string_view text) {
    std::cout << text << std::endl;
}

void StandardStreamMessages::reason(std::string_view path, std::string_view why) {
    std::cout.flush();
    std::cerr << "rayfold: " << path << ": " << why << std::endl;
}

}  // namespace rayfold
