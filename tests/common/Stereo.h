#pragma once

// The stereo signal every suite renders and compares, and what a failure
// shows of it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <vector>

namespace corvalen::test {

struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(std::size_t frames = 0) : left(frames), right(frames) {}
    std::size_t frames() const { return left.size(); }
    bool operator==(const Stereo&) const = default;
};

// Silence but for one frame at the start.
inline Stereo Impulse(std::size_t frames, float left, float right)
{
    Stereo s(frames);
    s.left[0] = left;
    s.right[0] = right;
    return s;
}

// Deterministic loud noise, -1..1.
inline Stereo Noise(std::size_t n, std::uint32_t seed = 1)
{
    Stereo s(n);
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        s.left[i] = static_cast<float>(static_cast<std::int32_t>(seed)) / 2147483648.0f;
        seed = seed * 1664525u + 1013904223u;
        s.right[i] = static_cast<float>(static_cast<std::int32_t>(seed)) / 2147483648.0f;
    }
    return s;
}

// gtest would print every sample. The frames that sound and a sum weighted
// by position tell two renders apart; the first two frames show the dry path.
inline void PrintTo(const Stereo& s, std::ostream* os)
{
    double sum = 0.0;
    std::size_t nonzero = 0;
    for (std::size_t i = 0; i < s.frames(); ++i) {
        sum += static_cast<double>(s.left[i]) * static_cast<double>(i + 1) +
               static_cast<double>(s.right[i]) * static_cast<double>(i + 2);
        nonzero += s.left[i] != 0.0f || s.right[i] != 0.0f;
    }
    std::ostringstream text; // its own precision, not the caller's stream's
    text.precision(17);
    text << s.frames() << " frames, " << nonzero << " non-zero, weighted sum " << sum;
    if (s.frames() > 1) {
        text.precision(9);
        text << ", starting " << s.left[0] << " " << s.right[0] << " " << s.left[1] << " " << s.right[1];
    }
    *os << text.str();
}

// The first frame at which two renders differ as == compares them, or the
// shorter one's length where they agree as far as it goes: for a failure
// message that says where to look.
inline std::size_t FirstDifference(const Stereo& a, const Stereo& b)
{
    const std::size_t n = std::min(a.frames(), b.frames());
    for (std::size_t i = 0; i < n; ++i)
        if (a.left[i] != b.left[i] || a.right[i] != b.right[i])
            return i;
    return n;
}

} // namespace corvalen::test
