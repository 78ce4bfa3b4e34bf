#pragma once

#include <cctype>
#include <string_view>

namespace corvalen {

// Two words the same but for the case of their ASCII letters: how a
// preset's name or a unit a user types is matched.
inline bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    bool same = a.size() == b.size();
    for (std::size_t c = 0; same && c < a.size(); ++c)
        same = std::tolower(static_cast<unsigned char>(a[c])) == std::tolower(static_cast<unsigned char>(b[c]));
    return same;
}

} // namespace corvalen
