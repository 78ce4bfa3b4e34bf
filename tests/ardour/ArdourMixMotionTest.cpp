// The mix controls drawn as automation lanes in Ardour 7, headless, through
// the LV2 and VST3 modules (the smooth engine): the two steady tones of the
// Size test, Dry off, Wet -6 dB, each control moving from one end of a move
// to the other between 2 s and 6 s (and Size so on the dense voice). A click is energy far above the tones:
// from 2 s to 7 s, what the move leaves above 2 kHz may not exceed what the
// same settings held steady at either end leave there by more than 3 dB.

#include "tests/ardour/ArdourHost.h"
#include "tests/ardour/TwoTones.h"
#include "tests/common/Spectrum.h"
#include "core/Parameters.h"
#include "formats/dpf/DistrhoPluginInfo.h"
#include "formats/dpf/ParameterIndex.h"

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

const Audio& Tones()
{
    static const Audio tones = TwoTones(kRate, kSeconds);
    return tones;
}

struct Move {
    const char* name;
    int setting;
    double from, to; // shown, in the control's unit
    bool dense = false; // the dense voice on throughout
};

const Move kMoves[] = {
    {"Predelay", kPredelay, 0.0, 200.0},   {"Width", kWidth, 0.0, 150.0},
    {"LowCut", kLowCut, 20.0, 1000.0},     {"HighCut", kHighCut, 20000.0, 1000.0},
    {"BalancedInput", kBalancedInput, 0.0, 1.0}, {"SizeDense", kRoomSize, 20.0, 60.0, true},
};

struct Format {
    const char* label;
    PluginRef plugin;
};

struct Case {
    Format format;
    Move move;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.format.label << " " << c.move.name; }

std::vector<Case> Cases()
{
    std::vector<Format> formats;
#ifdef CORVALEN_LV2_BUNDLE
    formats.push_back({"Lv2", {"LV2", DISTRHO_PLUGIN_URI, CORVALEN_LV2_BUNDLE}});
#endif
#ifdef CORVALEN_VST3_BUNDLE
    formats.push_back({"Vst3", {"VST3", DISTRHO_PLUGIN_NAME, CORVALEN_VST3_BUNDLE}});
#endif
    std::vector<Case> cases;
    for (const Format& f : formats)
        for (const Move& m : kMoves)
            cases.push_back({f, m});
    return cases;
}

// The energy above 2 kHz from 2 s to 7 s, both channels.
double HighEnergy(const Audio& render)
{
    double energy = 0.0;
    for (const std::vector<float>& x : render.channels) {
        const auto from = static_cast<std::ptrdiff_t>(2.0 * kRate), to = static_cast<std::ptrdiff_t>(7.0 * kRate);
        if (static_cast<std::ptrdiff_t>(x.size()) < to)
            return std::nan("");
        const std::vector<double> power = test::PowerSpectrum(std::vector<float>(x.begin() + from, x.begin() + to));
        const double binHz = kRate / (2.0 * static_cast<double>(power.size() - 1));
        for (std::size_t k = static_cast<std::size_t>(std::ceil(2000.0 / binHz)); k < power.size(); ++k)
            energy += power[k];
    }
    return energy;
}

Audio Play(const Format& format, bool dense, const std::vector<Step>& control)
{
    std::vector<Step> steps = {{Step::Kind::Parameter, "", kDryLevel, kMinLevelDb, {}},
                               {Step::Kind::Parameter, "", kWetLevel, -6.0, {}}};
    if (dense)
        steps.push_back({Step::Kind::Parameter, "", static_cast<int>(HostParameterOf(kDense)), 1.0, {}});
    steps.insert(steps.end(), control.begin(), control.end());
    ArdourHost host(format.plugin, kRate, Tones(), 0.5);
    const Report played = host.Play(steps);
    if (!played.started) {
        ADD_FAILURE() << "Ardour did not start: " << played.error << "\n" << played.output;
        return {};
    }
    EXPECT_TRUE(played.done) << played.error << "\n" << played.output;
    return played.render;
}

class ArdourMixMotion : public ::testing::TestWithParam<Case> {};

TEST_P(ArdourMixMotion, ARampLeavesNoClick)
{
    if (const auto missing = ArdourHost::Missing())
        GTEST_SKIP() << "Ardour cannot start here: " << *missing;
    const auto& [format, move] = GetParam();
    const int index = static_cast<int>(HostParameterOf(move.setting));
    const double atFrom = HighEnergy(Play(format, move.dense, {{Step::Kind::Parameter, "", index, move.from, {}}}));
    const double atTo = HighEnergy(Play(format, move.dense, {{Step::Kind::Parameter, "", index, move.to, {}}}));
    const Step lane = {Step::Kind::Automation, "", index, 0.0,
                       {{0.0, move.from}, {2.0 * kRate, move.from}, {6.0 * kRate, move.to}, {kSeconds * kRate, move.to}}};
    const double moving = HighEnergy(Play(format, move.dense, {lane}));
    const double steady = std::max(atFrom, atTo);
    ASSERT_GT(steady, 0.0);
    const double db = 10.0 * std::log10(moving / steady);
    std::printf("%s %s: above 2 kHz the ramp leaves %.3g, held steady %.3g and %.3g: %+.1f dB\n", format.label, move.name,
                moving, atFrom, atTo, db);
    EXPECT_LE(db, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Controls, ArdourMixMotion, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.format.label) + info.param.move.name;
                         });

} // namespace
} // namespace corvalen::hosts
