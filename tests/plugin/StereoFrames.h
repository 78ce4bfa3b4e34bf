#pragma once

// Stereo renders for the plug-in tests: an impulse in, whole blocks out,
// compared sample for sample.

#include <ostream>
#include <vector>

namespace corvalen::test {

template <int Frames>
struct StereoFrames {
    static constexpr int kFrames = Frames;
    std::vector<float> left = std::vector<float>(Frames), right = std::vector<float>(Frames);
    bool operator==(const StereoFrames&) const = default;

    static StereoFrames Impulse()
    {
        StereoFrames in;
        in.left[0] = 1.0f;
        in.right[0] = -0.5f;
        return in;
    }
};

// gtest would print every sample; a weighted sum tells two renders apart.
template <int Frames>
void PrintTo(const StereoFrames<Frames>& s, std::ostream* os)
{
    double sum = 0.0;
    int nonzero = 0;
    for (int i = 0; i < Frames; ++i) {
        sum += static_cast<double>(s.left[i]) * (i + 1) + static_cast<double>(s.right[i]) * (i + 2);
        nonzero += s.left[i] != 0.0f || s.right[i] != 0.0f;
    }
    os->precision(17);
    *os << "stereo, " << nonzero << " non-zero frames, weighted sum " << sum;
}

} // namespace corvalen::test
