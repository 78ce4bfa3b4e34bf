#pragma once

#include <cstring>

namespace corvalen {

// Copies at most maxChars characters and terminates right after them, so the
// host's buffer receives at most maxChars + 1 bytes and nothing past the text.
inline void CopyBounded(char* destination, const char* source, int maxChars)
{
    const std::size_t length = strnlen(source, static_cast<std::size_t>(maxChars));
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}

} // namespace corvalen
