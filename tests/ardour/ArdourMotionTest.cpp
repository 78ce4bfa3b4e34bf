// A musician's Size automation in Ardour 7, headless, through the LV2 and
// VST3 modules (their engines run in the smooth mode): two steady tones,
// Dry off, Wet -6 dB, Size moving from 20 m to 300 m between 2 s and 6 s,
// as a drawn ramp and as jumps every half second. Heard from 2 s to 7 s,
// no sample-to-sample jolt may exceed three times that of the steady 20 m
// and 300 m renders, and the level may not surge.
//
// A surge is measured against the rooms the move passes through. Two pure
// tones in a room that rings for 3.7 s are loud where a tone meets one of
// its modes and soft where it falls between them, and Size moves the modes:
// held steady, 21.8 m gives 4.6 times the peak of 20 m. A Size moving from
// 20 m to 300 m passes such rooms (Ardour sends even a drawn jump as a few
// steps in between), so the bound is 1.25 times the loudest of the steady
// rooms between 20 m and 300 m, in steps of 0.4 %, rendered by the core.

#include "tests/ardour/ArdourHost.h"
#include "tests/ardour/TwoTones.h"
#include "core/PluginCore.h"
#include "cli/EffectHost.h"
#include "cli/Progress.h"
#include "cli/Render.h"
#include "cli/SoundStreams.h"
#include "engine/Parameters.h"
#include "formats/dpf/DistrhoPluginInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace corvalen::hosts {
namespace {

constexpr double kRate = 48000.0;
constexpr double kSeconds = 8.0;
constexpr double kWetDb = -6.0;

// A fifth held for the whole session: A3 on the left, E4 on the right.
const Audio& Tones()
{
    static const Audio tones = TwoTones(kRate, kSeconds);
    return tones;
}

struct Format {
    const char* label;
    PluginRef plugin;
    bool normalized; // VST 2 controls take 0..1; the others the value shown, in its unit
};

// The VST 2 module, whose engine keeps the exact motion: the same moves
// click there, which is what the smooth one is for.
const Format kVst2 = {"Vst2", {"LXVST", "Corvalen VST", CORVALEN_VST2_MODULE}, true};

void PrintTo(const Format& f, std::ostream* out) { *out << f.label; }

std::vector<Format> Formats()
{
    std::vector<Format> formats;
#ifdef CORVALEN_LV2_BUNDLE
    formats.push_back({"Lv2", {"LV2", DISTRHO_PLUGIN_URI, CORVALEN_LV2_BUNDLE}, false});
#endif
#ifdef CORVALEN_VST3_BUNDLE
    formats.push_back({"Vst3", {"VST3", DISTRHO_PLUGIN_NAME, CORVALEN_VST3_BUNDLE}, false});
#endif
    return formats;
}

// What is heard from 2 s to 7 s.
struct Heard {
    double secondDifference = 0.0; // the largest |x[n] - 2 x[n-1] + x[n-2]|
    double peak = 0.0;
    double peakAt = 0.0;  // seconds
    double joltAt = 0.0;
};

Heard Measure(const Audio& render)
{
    Heard heard;
    const auto from = static_cast<std::size_t>(2.0 * render.sampleRate);
    const auto to = static_cast<std::size_t>(7.0 * render.sampleRate);
    for (const std::vector<float>& x : render.channels) {
        for (std::size_t n = from; n < std::min(to, x.size()); ++n) {
            const double jolt = std::fabs(double(x[n]) - 2.0 * x[n - 1] + x[n - 2]);
            if (jolt > heard.secondDifference) {
                heard.secondDifference = jolt;
                heard.joltAt = n / render.sampleRate;
            }
            if (std::fabs(x[n]) > heard.peak) {
                heard.peak = std::fabs(x[n]);
                heard.peakAt = n / render.sampleRate;
            }
        }
    }
    return heard;
}

// What the format's control takes for a shown value.
double Control(const Format& format, int index, double shown)
{
    return format.normalized ? NormalizedValue(index, shown) : shown;
}

// Dry off and Wet at -6 dB, then Size: held, or along a lane.
std::vector<Step> Steps(const Format& format, Step size)
{
    size.value = Control(format, kRoomSize, size.value);
    for (AutomationPoint& point : size.points)
        point.value = Control(format, kRoomSize, point.value);
    return {{Step::Kind::Parameter, "", 4, Control(format, 4, kMinLevelDb), {}},
            {Step::Kind::Parameter, "", 5, Control(format, 5, kWetDb), {}}, size};
}

Step Held(double metres) { return {Step::Kind::Parameter, "", kRoomSize, metres, {}}; }

Step Lane(std::vector<AutomationPoint> points) { return {Step::Kind::Automation, "", kRoomSize, 0.0, std::move(points)}; }

// 20 m until 2 s, up to 300 m by 6 s.
Step Ramp() { return Lane({{0.0, 20.0}, {2.0 * kRate, 20.0}, {6.0 * kRate, 300.0}, {kSeconds * kRate, 300.0}}); }

// 300 m and 20 m by turns every half second from 2 s, 300 m from 6 s.
Step Jumps()
{
    std::vector<AutomationPoint> points = {{0.0, 20.0}};
    double was = 20.0;
    for (int k = 0; k <= 8; ++k) {
        const double at = (2.0 + 0.5 * k) * kRate, now = k % 2 == 0 ? 300.0 : 20.0;
        points.push_back({at - 1.0, was});
        points.push_back({at, now});
        was = now;
    }
    points.push_back({kSeconds * kRate, was});
    return Lane(points);
}

// The loudest of the steady rooms from 20 m to 300 m, as the steady 20 m
// render is measured: every format renders a setting that does not move
// with the same bits.
double LoudestSteadyRoom()
{
    const Audio& tones = Tones();
    const auto frames = static_cast<std::int32_t>(7.0 * kRate);
    std::vector<float> left(frames), right(frames);
    double loudest = 0.0;
    for (double metres = 20.0; metres <= 300.0; metres *= 1.004) {
        PluginCore core(static_cast<std::int32_t>(kRate));
        core.SetParameter(4, NormalizedValue(4, kMinLevelDb));
        core.SetParameter(5, NormalizedValue(5, kWetDb));
        core.SetParameter(kRoomSize, NormalizedValue(kRoomSize, metres));
        core.Process(tones.channels[0].data(), tones.channels[1].data(), left.data(), right.data(), frames);
        Audio steady;
        steady.sampleRate = kRate;
        steady.channels = {left, right};
        loudest = std::max(loudest, Measure(steady).peak);
    }
    return loudest;
}

Audio Play(const Format& format, const Step& size)
{
    ArdourHost host(format.plugin, kRate, Tones(), 0.5);
    const Report played = host.Play(Steps(format, size));
    if (!played.started) {
        ADD_FAILURE() << "Ardour did not start: " << played.error << "\n" << played.output;
        return {};
    }
    EXPECT_TRUE(played.done) << played.error << "\n" << played.output;
    return played.render;
}

class ArdourSizeMotion : public ::testing::TestWithParam<Format> {};

TEST_P(ArdourSizeMotion, RampAndJumpsNeitherClickNorSurge)
{
    if (const auto missing = ArdourHost::Missing())
        GTEST_SKIP() << "Ardour cannot start here: " << *missing;
    const Heard small = Measure(Play(GetParam(), Held(20.0)));
    const Heard large = Measure(Play(GetParam(), Held(300.0)));
    const double steadyJolt = std::max(small.secondDifference, large.secondDifference);
    const double steadyPeak = std::max(small.peak, large.peak);
    ASSERT_GT(steadyJolt, 0.0);
    ASSERT_GT(steadyPeak, 0.0);
    const double loudest = LoudestSteadyRoom();
    for (const auto& [name, lane] : {std::pair{"ramp", Ramp()}, {"jumps", Jumps()}}) {
        const Heard moving = Measure(Play(GetParam(), lane));
        const double jolt = moving.secondDifference / steadyJolt;
        std::printf("%s %s: largest second difference %.3g at %.3f s, %.2f x the steady 20 m and 300 m (%.3g); "
                    "peak %.3f at %.3f s, %.2f x theirs (%.3f), %.2f x the loudest steady room between (%.3f)\n",
                    GetParam().label, name, moving.secondDifference, moving.joltAt, jolt, steadyJolt, moving.peak,
                    moving.peakAt, moving.peak / steadyPeak, steadyPeak, moving.peak / loudest, loudest);
        EXPECT_LE(jolt, 3.0) << name;
        EXPECT_LE(moving.peak, 1.25 * loudest) << name;
    }
}

// The same moves on the VST 2 module: its exact engine steps each read
// position at once, and the steps click.
TEST(ArdourSizeMotionVst2, TheExactEngineClicksOnTheSameMoves)
{
    if (const auto missing = ArdourHost::Missing())
        GTEST_SKIP() << "Ardour cannot start here: " << *missing;
    const Heard small = Measure(Play(kVst2, Held(20.0)));
    const Heard large = Measure(Play(kVst2, Held(300.0)));
    const double steadyJolt = std::max(small.secondDifference, large.secondDifference);
    ASSERT_GT(steadyJolt, 0.0);
    for (const auto& [name, lane] : {std::pair{"ramp", Ramp()}, {"jumps", Jumps()}}) {
        const Heard moving = Measure(Play(kVst2, lane));
        std::printf("Vst2 %s: largest second difference %.3g, %.0f x the steady 20 m and 300 m; peak %.3f, %.2f x theirs\n",
                    name, moving.secondDifference, moving.secondDifference / steadyJolt, moving.peak,
                    moving.peak / std::max(small.peak, large.peak));
        EXPECT_GT(moving.secondDifference, 10.0 * steadyJolt) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ArdourSizeMotion, ::testing::ValuesIn(Formats()),
    [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.label); });

} // namespace
} // namespace corvalen::hosts
