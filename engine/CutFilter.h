#pragma once

#include <cmath>
#include <cstdint>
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

    // What a cutoff gain g makes of each frame: computed once while the
    // cutoff holds, every frame while it moves.
    struct Coefficients {
        float a1, a2, a3;
    };
    static Coefficients For(float g)
    {
        const float a1 = 1.0f / (1.0f + g * (g + kDamping));
        return {a1, g * a1, g * (g * a1)};
    }

    // One frame at cutoff gain g: the high-pass output, or with `lowPass`
    // the low-pass one.
    float Process(float x, float g, bool lowPass) { return Process(x, For(g), lowPass); }
    float Process(float x, const Coefficients& c, bool lowPass)
    {
        const float a1 = c.a1, a2 = c.a2, a3 = c.a3;
        const float v3 = x - s2;
        const float v1 = a1 * s1 + a2 * v3;
        const float v2 = s2 + a2 * s1 + a3 * v3;
        s1 = 2.0f * v1 - s1;
        s2 = 2.0f * v2 - s2;
        return lowPass ? v2 : x - kDamping * v1 - v2;
    }

    // Both channels of a stretch in place, through a high-pass (`lowCut`),
    // a low-pass (`highCut`) or one and then the other, at cutoffs that
    // hold: the two channels side by side in the lanes of one vector, with
    // the operations of Process in its order, so the same bits.
    template <bool kHighPass, bool kLowPass>
    static void RunStereo(CutFilter* lowCut, const Coefficients& h, CutFilter* highCut, const Coefficients& l, float* left,
                          float* right, std::int32_t n)
    {
        typedef float Lanes __attribute__((vector_size(16)));
        const Lanes two = {2.0f, 2.0f, 2.0f, 2.0f}, damping = {kDamping, kDamping, kDamping, kDamping};
        const Lanes h1 = {h.a1, h.a1, h.a1, h.a1}, h2 = {h.a2, h.a2, h.a2, h.a2}, h3 = {h.a3, h.a3, h.a3, h.a3};
        const Lanes l1 = {l.a1, l.a1, l.a1, l.a1}, l2 = {l.a2, l.a2, l.a2, l.a2}, l3 = {l.a3, l.a3, l.a3, l.a3};
        Lanes hs1 = {}, hs2 = {}, ls1 = {}, ls2 = {};
        if (kHighPass)
            hs1 = Lanes{lowCut[0].s1, lowCut[1].s1, 0.0f, 0.0f}, hs2 = Lanes{lowCut[0].s2, lowCut[1].s2, 0.0f, 0.0f};
        if (kLowPass)
            ls1 = Lanes{highCut[0].s1, highCut[1].s1, 0.0f, 0.0f}, ls2 = Lanes{highCut[0].s2, highCut[1].s2, 0.0f, 0.0f};
        for (std::int32_t k = 0; k < n; ++k) {
            Lanes x = {left[k], right[k], 0.0f, 0.0f};
            if (kHighPass) {
                const Lanes v3 = x - hs2;
                const Lanes v1 = h1 * hs1 + h2 * v3;
                const Lanes v2 = hs2 + h2 * hs1 + h3 * v3;
                hs1 = two * v1 - hs1;
                hs2 = two * v2 - hs2;
                x = x - damping * v1 - v2;
            }
            if (kLowPass) {
                const Lanes v3 = x - ls2;
                const Lanes v1 = l1 * ls1 + l2 * v3;
                const Lanes v2 = ls2 + l2 * ls1 + l3 * v3;
                ls1 = two * v1 - ls1;
                ls2 = two * v2 - ls2;
                x = v2;
            }
            left[k] = x[0];
            right[k] = x[1];
        }
        for (int c = 0; c < 2 && kHighPass; ++c)
            lowCut[c].s1 = hs1[c], lowCut[c].s2 = hs2[c];
        for (int c = 0; c < 2 && kLowPass; ++c)
            highCut[c].s1 = ls1[c], highCut[c].s2 = ls2[c];
    }

private:
    static constexpr float kDamping = std::numbers::sqrt2_v<float>;
    float s1 = 0.0f, s2 = 0.0f;
};

} // namespace corvalen
