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
    // hold: the sections side by side in the lanes of one vector, with the
    // operations of Process in its order, so the same bits.
    template <bool kHighPass, bool kLowPass>
    static void RunStereo(CutFilter* lowCut, const Coefficients& h, CutFilter* highCut, const Coefficients& l, float* left,
                          float* right, std::int32_t n)
    {
        if constexpr (kHighPass && kLowPass) {
            RunBoth(lowCut, h, highCut, l, left, right, n);
        } else {
            const Coefficients& c = kHighPass ? h : l;
            CutFilter* cut = kHighPass ? lowCut : highCut;
            const Lanes a1 = {c.a1, c.a1, c.a1, c.a1}, a2 = {c.a2, c.a2, c.a2, c.a2}, a3 = {c.a3, c.a3, c.a3, c.a3};
            Lanes s1 = {cut[0].s1, cut[1].s1, 0.0f, 0.0f}, s2 = {cut[0].s2, cut[1].s2, 0.0f, 0.0f};
            for (std::int32_t k = 0; k < n; ++k) {
                const Lanes x = Step(Lanes{left[k], right[k], 0.0f, 0.0f}, s1, s2, a1, a2, a3, kLowPass);
                left[k] = x[0];
                right[k] = x[1];
            }
            for (int c = 0; c < 2; ++c)
                cut[c].s1 = s1[c], cut[c].s2 = s2[c];
        }
    }

private:
    typedef float Lanes __attribute__((vector_size(16)));

    // Both cuts, the four sections (high-pass left and right, low-pass left
    // and right) in the four lanes of one vector: the low-pass runs a frame
    // behind, on the high-pass's output of the frame before, so one step
    // serves all four. The first frame's high-pass and the last frame's
    // low-pass run alone, and each section still sees its frames in order.
    static void RunBoth(CutFilter* lowCut, const Coefficients& h, CutFilter* highCut, const Coefficients& l, float* left,
                        float* right, std::int32_t n)
    {
        if (n <= 0)
            return;
        Lanes before = {lowCut[0].Process(left[0], h, false), lowCut[1].Process(right[0], h, false), 0.0f, 0.0f};
        const Lanes a1 = {h.a1, h.a1, l.a1, l.a1}, a2 = {h.a2, h.a2, l.a2, l.a2}, a3 = {h.a3, h.a3, l.a3, l.a3};
        Lanes s1 = {lowCut[0].s1, lowCut[1].s1, highCut[0].s1, highCut[1].s1};
        Lanes s2 = {lowCut[0].s2, lowCut[1].s2, highCut[0].s2, highCut[1].s2};
        for (std::int32_t k = 1; k < n; ++k) {
            const Lanes x = {left[k], right[k], before[0], before[1]};
            Lanes lowPassed;
            before = Sections(x, s1, s2, a1, a2, a3, lowPassed);
            left[k - 1] = lowPassed[2];
            right[k - 1] = lowPassed[3];
        }
        for (int c = 0; c < 2; ++c) {
            lowCut[c].s1 = s1[c], lowCut[c].s2 = s2[c];
            highCut[c].s1 = s1[2 + c], highCut[c].s2 = s2[2 + c];
        }
        left[n - 1] = highCut[0].Process(before[0], l, true);
        right[n - 1] = highCut[1].Process(before[1], l, true);
    }

    // One frame of the filter, for a float or for a vector of them (each
    // lane a filter of its own), the same operations in the same order:
    // the high-pass output, and the low-pass one in `lowPassed`.
    template <class T>
    static T Sections(T x, T& s1, T& s2, T a1, T a2, T a3, T& lowPassed)
    {
        const T v3 = x - s2;
        const T v1 = a1 * s1 + a2 * v3;
        const T v2 = s2 + a2 * s1 + a3 * v3;
        s1 = 2.0f * v1 - s1;
        s2 = 2.0f * v2 - s2;
        lowPassed = v2;
        return x - kDamping * v1 - v2;
    }
    template <class T>
    static T Step(T x, T& s1, T& s2, T a1, T a2, T a3, bool lowPass)
    {
        T lowPassed;
        const T highPassed = Sections(x, s1, s2, a1, a2, a3, lowPassed);
        return lowPass ? lowPassed : highPassed;
    }

    static constexpr float kDamping = std::numbers::sqrt2_v<float>;
    float s1 = 0.0f, s2 = 0.0f;
};

} // namespace corvalen
