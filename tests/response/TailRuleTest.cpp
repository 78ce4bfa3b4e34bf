// When a tail is over, on made-up block peaks: cut after its last loud
// block, a quiet gap shorter than the hold bridged, the cap, a floor below
// the peak, and the least length past the peak.

#include "response/TailRule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace corvalen::response {
namespace {

// A rate at which the hold is ten blocks of 100 frames.
constexpr double kRate = 1000.0;
constexpr int kBlock = 100;

// Lengths in frames. rendered also counts the quiet blocks that were waited through and then
// dropped, so it exceeds kept by the hold when a tail ends by itself.
struct Outcome {
    long long kept;
    long long rendered;
    bool capped;
};

// Plays the renderer's part: Next gives the length of the block to render, or 0 once the tail is
// over, and Take is then told that block's peak. peakBefore is the level reached before the first
// block.
Outcome Follow(const TailRule& rule, float peakBefore, const std::function<float(int)>& peakOfBlock)
{
    TailGate gate(rule, kRate, peakBefore);
    int block = 0;
    while (const int frames = gate.Next(kBlock))
        gate.Take(peakOfBlock(block++), frames);
    return {gate.Kept(), gate.Rendered(), gate.Capped()};
}

// At kRate, 60 seconds is 600 blocks, far beyond where those cases end, while 2.5 seconds is 25
// blocks and does cut in.
TailRule Capped(double seconds)
{
    TailRule rule;
    rule.capSeconds = seconds;
    return rule;
}

struct Case {
    const char* what;
    TailRule rule;
    float peakBefore;
    std::function<float(int)> peak;
    Outcome want;
};

TEST(TailGate, EndsWhereEachRuleSays)
{
    const float loud = 0.5f;      // -6 dBFS
    const float quiet = 1e-6f;    // -120 dBFS: below the -90 dBFS floor
    const float faint = 1e-4f;    // -80 dBFS
    // With a peak of 0.01 (-40 dBFS) the floor is -100 dBFS, so faint at -80 is kept. A block at
    // 1.0 moves the floor up to -60, and the same faint blocks are dropped.
    TailRule belowPeak = Capped(60.0);
    belowPeak.floorBelowPeakDb = -60.0;
    // 0.35 seconds is 350 frames, counted from the end of the loudest block. Block 1 ends at 200,
    // which gives 550; the block starting at 500 is still kept whole, hence 600.
    TailRule least = belowPeak;
    least.leastAfterPeakSeconds = 0.35;
    // Each want is kept, rendered, capped. Three loud blocks keep 300 frames, and ten quiet ones
    // bring rendered to 1300. Quiet blocks 2 to 7 are only six, so the tail resumes; blocks 2 to
    // 11 are ten, so it ends at 1200 and block 12 is never asked for.
    const Case cases[] = {
        {"cut after the last loud block, once the hold is quiet", Capped(60.0), loud,
         [&](int b) { return b < 3 ? loud : quiet; }, {300, 1300, false}},
        {"a quiet gap shorter than the hold is the tail's", Capped(60.0), loud,
         [&](int b) { return b < 2 || (b >= 8 && b < 10) ? loud : quiet; }, {1000, 2000, false}},
        {"a gap as long as the hold ends it", Capped(60.0), loud,
         [&](int b) { return b < 2 || b >= 12 ? loud : quiet; }, {200, 1200, false}},
        {"silence from the start keeps nothing", Capped(60.0), 0.0f, [](int) { return 0.0f; }, {0, 1000, false}},
        {"still loud at the cap", Capped(2.5), loud, [&](int) { return loud; }, {2500, 2500, true}},
        {"quiet at the cap is not capped", Capped(2.5), loud, [&](int b) { return b < 20 ? loud : quiet; }, {2000, 2500, false}},
        {"below the peak: faint is within 60 dB of a quiet start", belowPeak, faint * 100.0f,
         [&](int b) { return b < 4 ? faint : quiet; }, {400, 1400, false}},
        {"below the peak: the floor follows a louder block", belowPeak, faint,
         [&](int b) { return b == 0 ? 1.0f : b < 4 ? faint : quiet; }, {100, 1100, false}},
        {"the least length past the loudest block", least, loud,
         [&](int b) { return b == 1 ? 1.0f : quiet; }, {600, 1600, false}},
    };
    for (const Case& c : cases) {
        const Outcome got = Follow(c.rule, c.peakBefore, c.peak);
        EXPECT_EQ(got.kept, c.want.kept) << c.what;
        EXPECT_EQ(got.rendered, c.want.rendered) << c.what;
        EXPECT_EQ(got.capped, c.want.capped) << c.what;
    }
}

TEST(TailGate, ThePeakIsOfTheBlocksKept)
{
    TailGate gate(Capped(60.0), kRate, 0.25f);
    ASSERT_EQ(gate.Next(kBlock), kBlock);
    EXPECT_EQ(gate.Take(0.5f, kBlock), TailGate::Verdict::kKeep);
    ASSERT_EQ(gate.Next(kBlock), kBlock);
    // A quiet block is held rather than kept, and leaves the peak at 0.5. This rule sets no floor
    // below the peak, so the floor stays at the fixed one.
    EXPECT_EQ(gate.Take(1e-6f, kBlock), TailGate::Verdict::kHold);
    EXPECT_EQ(gate.Held(), kBlock);
    EXPECT_EQ(gate.Peak(), 0.5f);
    EXPECT_EQ(gate.FloorDb(), kTailFloorDb);
}

TEST(TailGate, AnImpulseTailRunsAtLeastTheShortestDecayTheAnalysisMeasures)
{
    const TailRule rule = ImpulseTail();
    ASSERT_TRUE(rule.floorBelowPeakDb);
    EXPECT_EQ(*rule.floorBelowPeakDb, -kImpulseRangeDb);
    EXPECT_GT(rule.leastAfterPeakSeconds, 0.0);
    // Silence after a peak of 1.0 leaves the least length as the sole reason to keep a block.
    const Outcome got = Follow(rule, 1.0f, [](int) { return 0.0f; });
    // Every block that starts within the least length past the impulse.
    const auto least = static_cast<long long>(std::ceil(rule.leastAfterPeakSeconds * kRate));
    // Rounds up to whole blocks: a least length of 350 frames would give 449 / 100 * 100 = 400.
    EXPECT_EQ(got.kept, (least + kBlock - 1) / kBlock * kBlock);
}

} // namespace
} // namespace corvalen::response
