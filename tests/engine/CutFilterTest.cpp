/*
 * Holds the low and high cuts' block path, a Cascade run over stretches of frames, to the plain
 * filters run one frame at a time. Each case makes a cascade for its switches and gains, runs it
 * in place over noise in stretches of mixed lengths, then carries on frame by frame from the
 * states it left. A reference pair of filters takes the same input from the same starting states,
 * and the two outputs may differ only by rounding.
 */
#include "engine/CutFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

using namespace corvalen;

namespace {

struct CascadeCase {
    const char* name;
    bool lowCutOn;
    double lowCutHz;
    bool highCutOn;
    double highCutHz;
    double rate;
};

// GoogleTest finds this by its name and prints the case's name in messages in place of the
// struct's raw bytes.
void PrintTo(const CascadeCase& c, std::ostream* out) { *out << c.name; }

class CutCascadeTest : public testing::TestWithParam<CascadeCase> {};

std::vector<float> Noise(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& v : x)
        v = uniform(random);
    return x;
}

// The four frames at a time follow the filters frame by frame, over
// stretches of every length modulo four, and leave the states where the
// frame-by-frame path goes on from them; an off filter's states stay.
TEST_P(CutCascadeTest, FollowsTheFiltersFrameByFrame)
{
    const auto& c = GetParam();
    const float lowGain = CutFilter::CutoffGain(c.lowCutHz, c.rate), highGain = CutFilter::CutoffGain(c.highCutHz, c.rate);
    const CutFilter::Coefficients h = CutFilter::For(lowGain), l = CutFilter::For(highGain);
    // They add up to 1298. Those of 1, 2 and 3 never fill a group of four, and 7 and 513 leave a
    // remainder, so later stretches start from states left by leftover frames.
    const std::int32_t stretches[] = {512, 7, 1, 2, 3, 256, 513, 4};
    const std::int32_t total = 1298, after = 300;
    const std::vector<float> inL = Noise(total + after, 1), inR = Noise(total + after, 2);

    // An off filter primed, so that a state it should keep is not zero.
    CutFilter primed;
    for (int k = 0; k < 50; ++k)
        primed.Process(inL[k], c.lowCutOn ? l : h, c.lowCutOn);
    // Both sides start alike: a filter that is on starts fresh, one that is off from the primed
    // copy.
    CutFilter refLow[2], refHigh[2], low[2], high[2];
    for (int ch = 0; ch < 2; ++ch) {
        if (!c.lowCutOn)
            refLow[ch] = low[ch] = primed;
        if (!c.highCutOn)
            refHigh[ch] = high[ch] = primed;
    }
    // Low cut first, its output feeding the high cut. The frame-by-frame tail below keeps this
    // order, since the high cut's state depends on what the low cut passes it.
    const auto reference = [&](int ch, float x) {
        if (c.lowCutOn)
            x = refLow[ch].Process(x, h, false);
        if (c.highCutOn)
            x = refHigh[ch].Process(x, l, true);
        return x;
    };

    CutFilter::Cascade cascade;
    // A cascade answers only for the switches and gains it was made for: not before it is made,
    // not with an active filter's gain 1.5 times as large, and not with the low cut switched over.
    ASSERT_FALSE(cascade.MadeFor(c.lowCutOn, lowGain, c.highCutOn, highGain));
    CutFilter::MakeCascade(cascade, c.lowCutOn, lowGain, c.highCutOn, highGain);
    ASSERT_TRUE(cascade.MadeFor(c.lowCutOn, lowGain, c.highCutOn, highGain));
    EXPECT_FALSE(c.lowCutOn ? cascade.MadeFor(true, lowGain * 1.5f, c.highCutOn, highGain)
                            : cascade.MadeFor(false, lowGain, true, highGain * 1.5f));
    EXPECT_FALSE(cascade.MadeFor(!c.lowCutOn, lowGain, c.highCutOn, highGain));

    // RunCascade overwrites these copies, while inL and inR stay whole for the reference. The last
    // 300 frames are beyond its reach and still hold raw input when the tail filters them.
    std::vector<float> left(inL), right(inR);
    std::int32_t at = 0;
    for (std::int32_t n : stretches) {
        CutFilter::RunCascade(cascade, low, high, left.data() + at, right.data() + at, n);
        at += n;
    }
    ASSERT_EQ(at, total);
    float peak = 0.0f, worst = 0.0f;
    for (std::int32_t k = 0; k < total + after; ++k) {
        if (k >= total) {
            // The frame-by-frame path on the states the cascade left.
            for (int ch = 0; ch < 2; ++ch) {
                float& x = ch == 0 ? left[k] : right[k];
                if (c.lowCutOn)
                    x = low[ch].Process(x, h, false);
                if (c.highCutOn)
                    x = high[ch].Process(x, l, true);
            }
        }
        const float wantL = reference(0, inL[k]), wantR = reference(1, inR[k]);
        peak = std::max({peak, std::fabs(wantL), std::fabs(wantR)});
        worst = std::max({worst, std::fabs(left[k] - wantL), std::fabs(right[k] - wantR)});
    }
    // Guards the next check, which two silent outputs would pass with a difference of 0.
    EXPECT_GT(peak, 0.1f);
    // The bound follows the peak: 1e-5 of it is 100 dB down, so a peak of 0.5 allows a difference
    // of 5e-6.
    EXPECT_LE(worst, 1e-5f * peak) << "worst difference " << worst << " against a peak of " << peak;
}

// Both cuts, each alone, the cutoffs far apart (20 Hz and 19845 Hz) and both at one frequency. A
// cut that is off has 0 Hz, which still goes through CutoffGain.
const CascadeCase kCascadeCases[] = {
    {"BothCuts48k", true, 150.0, true, 8000.0, 48000.0},
    {"LowestLowCutHighestHighCut", true, 20.0, true, 0.45 * 44100.0, 44100.0},
    {"LowCutAlone", true, 1000.0, false, 0.0, 48000.0},
    {"HighCutAlone", false, 0.0, true, 1000.0, 96000.0},
    {"CloseCutoffs", true, 1000.0, true, 1000.0, 8000.0},
};
// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Settings, CutCascadeTest, testing::ValuesIn(kCascadeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
