#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

    // The cuts in a row (the high-pass `lowCut`, then the low-pass
    // `highCut`, either one through while off) at cutoffs that hold, four
    // frames at a time: the two filters are one linear map from their four
    // states and four frames of input to four frames of output and the next
    // four states, an off filter's states kept as they are. Made once for
    // a setting (in double, from the float coefficients); its sums round
    // otherwise than frame by frame, by a few units in the last place.
    struct Cascade {
        bool made = false;
        bool lowCutOn = false, highCutOn = false;
        float lowCutGain = 0.0f, highCutGain = 0.0f;
        Coefficients h{}, l{};
        float outFromState[4][4], outFromInput[4][4], stateFromState[4][4], stateFromInput[4][4];

        bool MadeFor(bool lowOn, float lowGain, bool highOn, float highGain) const
        {
            return made && lowCutOn == lowOn && lowCutGain == lowGain && highCutOn == highOn && highCutGain == highGain;
        }
    };
    static void MakeCascade(Cascade& m, bool lowCutOn, float lowCutGain, bool highCutOn, float highCutGain)
    {
        m.lowCutOn = lowCutOn;
        m.highCutOn = highCutOn;
        m.h = For(lowCutGain);
        m.l = For(highCutGain);
        // A filter's frame in double: its output, high-pass or low-pass, or x
        // while it is off.
        const auto section = [](double x, double& s1, double& s2, const Coefficients& c, bool on, bool lowPass) {
            return on ? Step<double>(x, s1, s2, c.a1, c.a2, c.a3, lowPass) : x;
        };
        // Column `unit` of the map: the response to one state, or to one
        // frame of input, at 1.
        for (int unit = 0; unit < 8; ++unit) {
            double state[4] = {};
            if (unit < 4)
                state[unit] = 1.0;
            float* out = unit < 4 ? m.outFromState[unit] : m.outFromInput[unit - 4];
            float* next = unit < 4 ? m.stateFromState[unit] : m.stateFromInput[unit - 4];
            for (int k = 0; k < 4; ++k) {
                const double x = unit - 4 == k ? 1.0 : 0.0;
                const double y = section(section(x, state[0], state[1], m.h, lowCutOn, false), state[2], state[3], m.l, highCutOn, true);
                out[k] = static_cast<float>(y);
            }
            for (int i = 0; i < 4; ++i)
                next[i] = static_cast<float>(state[i]);
        }
        m.lowCutGain = lowCutGain;
        m.highCutGain = highCutGain;
        m.made = true;
    }
    // Both channels of a stretch in place through the cascade, the frames
    // past the last four frame by frame.
    static void RunCascade(const Cascade& m, CutFilter* lowCut, CutFilter* highCut, float* left, float* right,
                           std::int32_t n)
    {
        Lanes os[4], oi[4], ss[4], si[4];
        for (int i = 0; i < 4; ++i) {
            std::memcpy(&os[i], m.outFromState[i], sizeof(Lanes));
            std::memcpy(&oi[i], m.outFromInput[i], sizeof(Lanes));
            std::memcpy(&ss[i], m.stateFromState[i], sizeof(Lanes));
            std::memcpy(&si[i], m.stateFromInput[i], sizeof(Lanes));
        }
        float* channels[2] = {left, right};
        Lanes state[2];
        for (int c = 0; c < 2; ++c)
            state[c] = Lanes{lowCut[c].s1, lowCut[c].s2, highCut[c].s1, highCut[c].s2};
        const std::int32_t k = n - n % 4;
        for (int c = 0; c < 2; ++c)
            for (std::int32_t j = 0; j < k; j += 4) {
                Lanes in;
                std::memcpy(&in, channels[c] + j, sizeof in);
                // Each state and each frame of input on all four lanes.
                const Lanes s0 = Broadcast<0>(state[c]);
                const Lanes s1 = Broadcast<1>(state[c]);
                const Lanes s2 = Broadcast<2>(state[c]);
                const Lanes s3 = Broadcast<3>(state[c]);
                const Lanes x0 = Broadcast<0>(in);
                const Lanes x1 = Broadcast<1>(in);
                const Lanes x2 = Broadcast<2>(in);
                const Lanes x3 = Broadcast<3>(in);
                const Lanes y = (os[0] * s0 + os[1] * s1) + (os[2] * s2 + os[3] * s3) +
                                ((oi[0] * x0 + oi[1] * x1) + (oi[2] * x2 + oi[3] * x3));
                state[c] = (ss[0] * s0 + ss[1] * s1) + (ss[2] * s2 + ss[3] * s3) +
                           ((si[0] * x0 + si[1] * x1) + (si[2] * x2 + si[3] * x3));
                std::memcpy(channels[c] + j, &y, sizeof y);
            }
        for (int c = 0; c < 2; ++c) {
            lowCut[c].s1 = state[c][0], lowCut[c].s2 = state[c][1];
            highCut[c].s1 = state[c][2], highCut[c].s2 = state[c][3];
            for (std::int32_t j = k; j < n; ++j) {
                float& x = channels[c][j];
                if (m.lowCutOn)
                    x = lowCut[c].Process(x, m.h, false);
                if (m.highCutOn)
                    x = highCut[c].Process(x, m.l, true);
            }
        }
    }

private:
    typedef float Lanes __attribute__((vector_size(16)));

    // Lane i on all four. On x86 an integer shuffle, which takes its source
    // apart from its destination and so needs no copy of it.
    template <int i>
    static Lanes Broadcast(Lanes v)
    {
#if defined(__SSE2__)
        return reinterpret_cast<Lanes>(_mm_shuffle_epi32(reinterpret_cast<__m128i>(v), i * 0x55));
#else
        return __builtin_shufflevector(v, v, i, i, i, i);
#endif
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
