// One thread automates all eight parameters, switches programs and saves
// and loads chunks while another processes audio, both through the
// instance's AEffect record, with the engine in each motion (the smooth one
// fading every change in, as the LV2, VST3 and CLAP modules run it) and
// small rooms switched through the core as those formats switch it. The
// settings reach the audio thread through the core's handoff, whole, at the
// start of a block; the ThreadSanitizer build of this test holds that to no
// data race at all.

#include "hosts/vst2/Host.h"
#include "core/PluginCore.h"
#include "formats/vst2/PluginEntry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

float Uniform(std::uint32_t& seed)
{
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return static_cast<float>(seed >> 8) * (1.0f / 16777216.0f);
}

class Threads : public testing::TestWithParam<corvalen::Motion> {};

TEST_P(Threads, AutomationAndProgramChangesWhileProcessing)
{
    vst2::Effect fx(CorvalenPluginMain);
    ASSERT_TRUE(fx.valid());
    corvalen::PluginCore& core = BuiltInCore(*fx.record());
    ASSERT_TRUE(core.SetMotion(GetParam()));
    fx.resume();

    std::atomic<bool> stop{false};
    std::atomic<long> changes{0};
    std::thread automation([&] {
        std::uint32_t seed = 0x9e3779b9u;
        long n = 0;
        char text[64];
        while (!stop.load(std::memory_order_relaxed)) {
            // Mostly the normalized range, now and then the ends and beyond.
            for (int i = 0; i < 8; ++i) {
                const float u = Uniform(seed);
                const float value = n % 7 == 0 ? u * 3.0f - 1.0f : u;
                fx.setParameter(i, value);
            }
            if (n % 5 == 0)
                fx.setProgram(static_cast<int>(Uniform(seed) * 16.0f));
            if (n % 3 == 0)
                core.SetParameter(corvalen::kSmallRooms, Uniform(seed));
            // A session saved and a preset loaded while the audio runs.
            if (n % 13 == 0) {
                const bool preset = n % 2 != 0;
                fx.setChunk(fx.chunk(preset), preset);
            }
            // A host's editor thread reads what it shows meanwhile.
            fx.dispatch(vst2::effGetParamDisplay, static_cast<int>(n % 8), 0, text);
            fx.dispatch(vst2::effGetProgramNameIndexed, static_cast<int>(n % 16), 0, text);
            ++n;
            changes.store(n, std::memory_order_relaxed);
        }
    });
    while (changes.load() == 0)
        std::this_thread::yield();
    const long changesBefore = changes.load();

    // Block sizes vary as they do in hosts that split at automation points.
    constexpr int kMaxBlock = 1024;
    std::vector<float> inL(kMaxBlock), inR(kMaxBlock), outL(kMaxBlock), outR(kMaxBlock);
    std::uint32_t seed = 12345;
    long frames = 0;
    long nonFinite = 0;
    float peak = 0.0f;
    for (int block = 0; block < 3000; ++block) {
        const int n = 1 + static_cast<int>(Uniform(seed) * kMaxBlock) % kMaxBlock;
        for (int k = 0; k < n; ++k) {
            inL[k] = Uniform(seed) - 0.5f;
            inR[k] = Uniform(seed) - 0.5f;
        }
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        fx.processReplacing(inputs, outputs, n);
        for (int k = 0; k < n; ++k) {
            for (float y : {outL[k], outR[k]}) {
                if (!std::isfinite(y))
                    ++nonFinite;
                else
                    peak = std::fmax(peak, std::fabs(y));
            }
        }
        frames += n;
    }
    stop = true;
    automation.join();

    EXPECT_GT(changes.load(), changesBefore) << "the automation never ran alongside the audio";
    EXPECT_EQ(nonFinite, 0) << "of " << 2 * frames << " samples";
    // Finite is not enough: a network that a torn update made unstable grows
    // long before it overflows. Input at ±0.5 stays far below this.
    EXPECT_LT(peak, 1000.0f);
}

INSTANTIATE_TEST_SUITE_P(Motions, Threads, testing::Values(corvalen::Motion::kExact, corvalen::Motion::kSmooth),
                         [](const auto& info) { return info.param == corvalen::Motion::kExact ? "exact" : "smooth"; });

} // namespace
