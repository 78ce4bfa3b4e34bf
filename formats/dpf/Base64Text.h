#pragma once

// A blob as base64 text, as DPF keeps a state key whose value is a blob
// (kStateIsBase64Blob), for what writes such state without DPF's String.

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvalen {

inline std::string Base64Text(const std::uint8_t* data, std::size_t size)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < size; i += 3) {
        const std::uint32_t chunk = (static_cast<std::uint32_t>(data[i]) << 16) |
                                    (i + 1 < size ? static_cast<std::uint32_t>(data[i + 1]) << 8 : 0u) |
                                    (i + 2 < size ? static_cast<std::uint32_t>(data[i + 2]) : 0u);
        text += digits[(chunk >> 18) & 63];
        text += digits[(chunk >> 12) & 63];
        text += i + 1 < size ? digits[(chunk >> 6) & 63] : '=';
        text += i + 2 < size ? digits[chunk & 63] : '=';
    }
    return text;
}

} // namespace corvalen
