// An engine built with the design's voice alone: asked for the dense voice
// (its switch, its controls, whole settings that hold them), it plays the
// design's voice bit for bit, in both motions, on the block path and frame
// by frame, through changes while playing, switches and flushes.

#include "engine/Settings.h"
#include "tests/engine/EngineFixture.h"

#include <gtest/gtest.h>

namespace corvalen::test {
namespace {

class DesignVoiceAlone : public testing::TestWithParam<Motion> {};

TEST_P(DesignVoiceAlone, WithoutTheDenseVoiceItsSwitchIsIgnored)
{
    constexpr std::int32_t kRate = 48000;
    Corvalen plain(kRate, GetParam());
    Corvalen lean(kRate, GetParam(), corvalen::Voices::kDesign);
    EXPECT_EQ(plain.GetVoices(), corvalen::Voices::kDesignAndDense);
    EXPECT_EQ(lean.GetVoices(), corvalen::Voices::kDesign);
    ApplyProgram(plain);
    ApplyProgram(lean);
    lean.SetDense(true);
    lean.SetModulation(0.5);
    lean.SetBassDecay(1.3);
    EXPECT_FALSE(lean.Dense());
    EXPECT_FALSE(lean.DenseEngaged());

    const Stereo in = Noise(6000);
    const auto both = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(SameBits(Process(plain, in), Process(lean, in)));
        EXPECT_FALSE(lean.DenseEngaged());
    };
    both("switched on before the first block");
    // A change while playing (the smooth engine smooths it), with the
    // switch turned over and back as a host might.
    plain.SetRoomSize(0.3);
    lean.SetRoomSize(0.3);
    lean.SetDense(false);
    lean.SetDense(true);
    both("a room change and the switch while playing");
    plain.Flush();
    lean.Flush();
    both("after a flush with the switch on");

    // Whole settings that turn it on, as a state loaded would.
    Settings settings{};
    for (int i = 0; i < kNumParameters; ++i)
        settings.values[i] = plain.GetParameterValue(i);
    Settings asked = settings;
    asked.values[kDense] = 1.0f;
    asked.values[kModulation] = 0.5f;
    Tune(plain, settings);
    Tune(lean, asked);
    EXPECT_FALSE(lean.Dense());
    both("whole settings with the dense voice on");
    EXPECT_TRUE(SameBits(FrameByFrame(plain, in), FrameByFrame(lean, in))) << "frame by frame";
}

INSTANTIATE_TEST_SUITE_P(Motions, DesignVoiceAlone, testing::Values(Motion::kExact, Motion::kSmooth),
                         [](const auto& info) { return info.param == Motion::kExact ? "exact" : "smooth"; });

} // namespace
} // namespace corvalen::test
