#pragma once

#include <cstdio>
#include <string>

namespace tarvix::GCTP {

// printf-style formatting into a string of whatever length the result needs.
template <class... Args>
std::string FormatText(const char* pattern, Args... args) {
    const int length = std::snprintf(nullptr, 0, pattern, args...);
    if (length <= 0) {
        return std::string();
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern, args...);
    text.resize(static_cast<size_t>(length));
    return text;
}

}  // namespace tarvix::GCTP
