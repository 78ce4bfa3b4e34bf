#pragma once

#include <cmath>
#include <numbers>

namespace corvalen {

// A 12 dB per octave cut of the Butterworth kind (Q 1/sqrt 2), high-pass or
// low-pass, as a state-variable filter in trapezoidal form: its cutoff
// enters only through g = tan(pi f / rate), and its states stay bounded
// however g moves, so the cutoff can glide frame by frame without a click.
class CutFilter {
public:
    static float CutoffGain(double hz, double rate) { return static_cast<float>(std::tan(std::numbers::pi * hz / rate)); }

    void Zero() { s1 = s2 = 0.0f; }

    // One frame at cutoff gain g: the high-pass output, or with `lowPass`
    // the low-pass one.
    float Process(float x, float g, bool lowPass)
    {
        const float a1 = 1.0f / (1.0f + g * (g + kDamping));
        const float a2 = g * a1;
        const float a3 = g * a2;
        const float v3 = x - s2;
        const float v1 = a1 * s1 + a2 * v3;
        const float v2 = s2 + a2 * s1 + a3 * v3;
        s1 = 2.0f * v1 - s1;
        s2 = 2.0f * v2 - s2;
        return lowPass ? v2 : x - kDamping * v1 - v2;
    }

private:
    static constexpr float kDamping = std::numbers::sqrt2_v<float>;
    float s1 = 0.0f, s2 = 0.0f;
};

} // namespace corvalen
