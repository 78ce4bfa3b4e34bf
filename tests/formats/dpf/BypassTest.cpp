// The host's bypass in the LV2, CLAP and VST3 modules, each through our own
// host for its format, as hosts find it (LV2's lv2:enabled port, the bypass
// flag of CLAP and VST3): off, the VST 2 module's bits; on, the dry input
// after a fade that does not click; off again, the bits of an instance that
// was never bypassed.

#include "tests/formats/dpf/FormatFixture.h"
#include "formats/dpf/ParameterIndex.h"
#include "hosts/clap/ClapHost.h"
#include "hosts/lv2/Lv2Host.h"
#include "hosts/vst3/Vst3Host.h"
#include "travesty/edit_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <tuple>

namespace {

using namespace formats_test;

constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 512;
// The fade, 10 ms at the rate.
constexpr std::size_t kFade = 480;

// A module as one host of its format drives it: the bypass switched, blocks
// processed; a change is taken at the next block.
struct Session {
    virtual ~Session() = default;
    virtual void SetBypass(bool on) = 0;
    virtual void Process(const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames) = 0;
};

struct ClapSession : Session {
    claphost::Plugin fx{CORVALEN_CLAP_MODULE};
    clap_id bypass = CLAP_INVALID_ID;
    ClapSession()
    {
        for (std::uint32_t i = 0; i < fx.parameterCount(); ++i)
            if (fx.parameterInfo(i).flags & CLAP_PARAM_IS_BYPASS)
                bypass = fx.parameterInfo(i).id;
        if (bypass != static_cast<clap_id>(corvalen::kBypassParameter))
            throw std::runtime_error("no bypass parameter after the nine settings");
        fx.activate(kRate, 1, 8192);
    }
    void SetBypass(bool on) override { fx.setParameter(bypass, on ? 1.0 : 0.0); }
    void Process(const float* a, const float* b, float* c, float* d, std::uint32_t n) override { fx.process(a, b, c, d, n); }
};

struct Vst3Session : Session {
    vst3host::Plugin fx{CORVALEN_VST3_MODULE};
    std::uint32_t bypass = 0;
    Vst3Session()
    {
        int found = 0;
        for (const vst3host::ParameterInfo& p : fx.parameters())
            if (p.flags & V3_PARAM_IS_BYPASS) {
                bypass = p.id;
                ++found;
            }
        if (found != 1 || bypass != fx.parameterId("Bypass"))
            throw std::runtime_error("no single parameter flagged as the bypass");
        fx.activate(kRate, 8192);
    }
    void SetBypass(bool on) override { fx.setParameter(bypass, on ? 1.0 : 0.0); }
    void Process(const float* a, const float* b, float* c, float* d, std::uint32_t n) override { fx.process(a, b, c, d, static_cast<std::int32_t>(n)); }
};

// Ports as Corvalen_dsp.ttl lists them: the controls from 6, lv2_enabled at
// 15, the mix controls after it.
struct Lv2Session : Session {
    static constexpr std::uint32_t kEnabled = corvalen::kBypassParameter;
    lv2host::Plugin fx{CORVALEN_LV2_BUNDLE, "Corvalen_dsp.so", lv2host::Ports{{0, 1}, {2, 3}, 4, 5, 6, corvalen::kNumHostParameters}, kRate};
    Lv2Session()
    {
        for (int i = 0; i < corvalen::kNumSettings; ++i)
            fx.setControl(corvalen::HostParameterOf(i), Shown(i, corvalen::Parameter(i).defaultValue));
        SetBypass(false);
    }
    // lv2:enabled: 1 runs the plug-in, 0 bypasses it.
    void SetBypass(bool on) override { fx.setControl(kEnabled, on ? 0.0f : 1.0f); }
    void Process(const float* a, const float* b, float* c, float* d, std::uint32_t n) override { fx.run(a, b, c, d, n); }
};

using Format = FormatCase<Session>;

const Format kFormats[] = {
    {"Lv2", [] { return std::make_unique<Lv2Session>(); }},
    {"Clap", [] { return std::make_unique<ClapSession>(); }},
    {"Vst3", [] { return std::make_unique<Vst3Session>(); }},
};

// Renders in blocks of kBlock, the bypass switched before the blocks that
// start at the frames given (on, off, on, ...).
Stereo Render(Session& session, const Stereo& in, const std::vector<std::size_t>& switches)
{
    std::size_t at = 0;
    std::size_t next = 0;
    return RenderBlocks(in, {kBlock}, [&](const float* a, const float* b, float* c, float* d, std::uint32_t n) {
        if (next < switches.size() && switches[next] == at) {
            session.SetBypass(next % 2 == 0);
            ++next;
        }
        session.Process(a, b, c, d, n);
        at += n;
    });
}

// Two tones at once, different on each side, from the first frame: loud
// enough that the reverb rings while the fades run.
Stereo Tones(std::size_t frames)
{
    Stereo in(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        in.left[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * t));
        in.right[i] = static_cast<float>(0.4 * std::sin(2.0 * std::numbers::pi * 587.0 * t + 1.0));
    }
    return in;
}

using Channel = std::vector<float>;

// Over frames [begin, end) of a fade from `from` to `to`: every sample lies
// between the two, and no step is larger than the larger of the two signals'
// own steps plus the gap between them spread over the fade. A hard switch
// would step by the whole gap.
void ExpectFade(const Channel& out, const Channel& from, const Channel& to, std::size_t begin, std::size_t end, const char* side)
{
    float gap = 0.0f;
    for (std::size_t n = begin; n < end; ++n)
        gap = std::max(gap, std::fabs(to[n] - from[n]));
    const float spread = gap / static_cast<float>(kFade) * 1.01f + 1e-6f;
    float worst = 0.0f;
    for (std::size_t n = begin; n < end; ++n) {
        const float low = std::min(from[n], to[n]) - 1e-6f;
        const float high = std::max(from[n], to[n]) + 1e-6f;
        ASSERT_TRUE(out[n] >= low && out[n] <= high) << side << " frame " << n << ": " << out[n] << " outside " << from[n] << ".." << to[n];
        const float own = std::max(std::fabs(from[n] - from[n - 1]), std::fabs(to[n] - to[n - 1]));
        const float step = std::fabs(out[n] - out[n - 1]);
        EXPECT_LE(step, own + spread) << side << " frame " << n << ": a click";
        worst = std::max(worst, step - own);
    }
    // The signals differ enough here that a hard switch would click.
    EXPECT_GT(gap, 20.0f * spread) << side << ": the fade is not put to the test";
}

class BypassTest : public ::testing::TestWithParam<Format> {};

// Sent off from the start, and left alone: the VST 2 module's bits.
TEST_P(BypassTest, OffGivesTheVst2ModulesBits)
{
    const Stereo input = TestInput(16384);
    const Stereo reference = Vst2Render(input, static_cast<float>(kRate));
    std::unique_ptr<Session> session = GetParam().open();
    session->SetBypass(false);
    const Stereo out = Render(*session, input, {});
    EXPECT_EQ(out, reference) << "first difference at frame " << FirstDifference(out, reference);
}

// On at one block, off at a later one: the output fades to the dry input,
// is the input itself once the fade is over (no latency), and fades back to
// the reverb, which ran all the while: once that fade is over, the bits of
// an instance never bypassed.
TEST_P(BypassTest, OnFadesToTheDryInputAndOffFadesBackWithoutAClick)
{
    const std::size_t on = 16 * kBlock;
    const std::size_t off = 40 * kBlock;
    const Stereo input = Tones(56 * kBlock);
    const Stereo wet = Vst2Render(input, static_cast<float>(kRate));
    std::unique_ptr<Session> session = GetParam().open();
    const Stereo out = Render(*session, input, {on, off});

    const auto channels = {std::make_tuple("left", &out.left, &wet.left, &input.left),
                           std::make_tuple("right", &out.right, &wet.right, &input.right)};
    for (const auto& [side, o, w, d] : channels) {
        SCOPED_TRACE(side);
        EXPECT_TRUE(std::equal(o->begin(), o->begin() + on, w->begin())) << "before the bypass";
        ExpectFade(*o, *w, *d, on, on + kFade, side);
        EXPECT_TRUE(std::equal(o->begin() + on + kFade, o->begin() + off, d->begin() + on + kFade)) << "bypassed: the dry input";
        ExpectFade(*o, *d, *w, off, off + kFade, side);
        EXPECT_TRUE(std::equal(o->begin() + off + kFade, o->end(), w->begin() + off + kFade)) << "after the bypass";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, BypassTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

} // namespace
