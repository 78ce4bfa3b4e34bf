// The LV2 module in the least host there is: one that offers no feature at
// all (no URID map, no options, no worker). The description requires none,
// so the module must start and sound like the VST 2 module.

#include "tests/formats/dpf/FormatFixture.h"
#include "hosts/lv2/Lv2Host.h"

#include <gtest/gtest.h>

namespace {

using namespace formats_test;

// As Corvalen_dsp.ttl lists them: audio in 0 1, out 2 3, events 4 5, controls 6..13.
const lv2host::Ports kPorts{{0, 1}, {2, 3}, 4, 5, 6, 8};

TEST(Lv2Module, RunsInAHostThatOffersNoFeature)
{
    const Stereo input = TestInput(16384);
    for (auto features : {lv2host::Plugin::Features::kNone, lv2host::Plugin::Features::kMapAndOptions}) {
        SCOPED_TRACE(features == lv2host::Plugin::Features::kNone ? "no features" : "map and options");
        lv2host::Plugin fx(CORVALEN_LV2_BUNDLE, "Corvalen_dsp.so", kPorts, 48000.0, features);
        for (int i = 0; i < corvalen::kNumParameters; ++i)
            fx.setControl(static_cast<std::uint32_t>(i), Shown(i, corvalen::Parameter(i).defaultValue));
        const Stereo out = RenderBlocks(input, {1, 256, 0, 4096}, [&](const float* a, const float* b, float* c, float* d, std::uint32_t n) {
            fx.run(a, b, c, d, n);
        });
        const Stereo reference = Vst2Render(input, 48000.0f);
        EXPECT_EQ(out, reference) << "first difference at frame " << FirstDifference(out, reference);
    }
}

} // namespace
