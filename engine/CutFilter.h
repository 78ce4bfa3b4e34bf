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
    float Process(float x, const Coefficients& c, bool lowPass) { return Step(x, s1, s2, c.a1, c.a2, c.a3, lowPass); }

    // Both channels of a stretch in place, through a high-pass (`lowCut`),
    // a low-pass (`highCut`) or one and then the other, at cutoffs that
    // hold: the two channels side by side in the lanes of one vector, with
    // the operations of Process in its order, so the same bits.
    template <bool kHighPass, bool kLowPass>
    static void RunStereo(CutFilter* lowCut, const Coefficients& h, CutFilter* highCut, const Coefficients& l, float* left,
                          float* right, std::int32_t n)
    {
        typedef float Lanes __attribute__((vector_size(16)));
        const Lanes h1 = {h.a1, h.a1, h.a1, h.a1}, h2 = {h.a2, h.a2, h.a2, h.a2}, h3 = {h.a3, h.a3, h.a3, h.a3};
        const Lanes l1 = {l.a1, l.a1, l.a1, l.a1}, l2 = {l.a2, l.a2, l.a2, l.a2}, l3 = {l.a3, l.a3, l.a3, l.a3};
        Lanes hs1 = {}, hs2 = {}, ls1 = {}, ls2 = {};
        if (kHighPass)
            hs1 = Lanes{lowCut[0].s1, lowCut[1].s1, 0.0f, 0.0f}, hs2 = Lanes{lowCut[0].s2, lowCut[1].s2, 0.0f, 0.0f};
        if (kLowPass)
            ls1 = Lanes{highCut[0].s1, highCut[1].s1, 0.0f, 0.0f}, ls2 = Lanes{highCut[0].s2, highCut[1].s2, 0.0f, 0.0f};
        for (std::int32_t k = 0; k < n; ++k) {
            Lanes x = {left[k], right[k], 0.0f, 0.0f};
            if (kHighPass)
                x = Step(x, hs1, hs2, h1, h2, h3, false);
            if (kLowPass)
                x = Step(x, ls1, ls2, l1, l2, l3, true);
            left[k] = x[0];
            right[k] = x[1];
        }
        for (int c = 0; c < 2 && kHighPass; ++c)
            lowCut[c].s1 = hs1[c], lowCut[c].s2 = hs2[c];
        for (int c = 0; c < 2 && kLowPass; ++c)
            highCut[c].s1 = ls1[c], highCut[c].s2 = ls2[c];
    }

private:
    // One frame of the filter, for a float or for a vector of them (each
    // lane a filter of its own), the same operations in the same order.
    template <class T>
    static T Step(T x, T& s1, T& s2, T a1, T a2, T a3, bool lowPass)
    {
        const T v3 = x - s2;
        const T v1 = a1 * s1 + a2 * v3;
        const T v2 = s2 + a2 * s1 + a3 * v3;
        s1 = 2.0f * v1 - s1;
        s2 = 2.0f * v2 - s2;
        return lowPass ? v2 : x - kDamping * v1 - v2;
    }

    static constexpr float kDamping = std::numbers::sqrt2_v<float>;
    float s1 = 0.0f, s2 = 0.0f;
};

} // namespace corvalen
