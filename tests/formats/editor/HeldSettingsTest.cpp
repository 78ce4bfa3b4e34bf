// The settings the editor holds follow the plug-in's: the same host changes
// leave the editor with the core's settings, the early reflections' decay
// included, and the response it measures is the core's, sample for sample.
// A fresh engine set in index order, as the editor once measured, has the
// taps of another history.

#include "analysis/DecayAnalysis.h"
#include "core/FactoryPresets.h"
#include "core/Parameters.h"
#include "core/PluginCore.h"
#include "core/StateBlob.h"
#include "formats/editor/DecayMeasure.h"
#include "formats/editor/HeldSettings.h"
#include "response/RoomResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvalen::editor {
namespace {

constexpr double kRate = 44100.0;

// One thing a host does: a value in the units it shows, or a preset.
struct Step {
    int index; // a setting, or -1 for the preset
    float value;
};

struct History {
    const char* name;
    std::vector<Step> steps;
    // The decay the taps keep at the end, in seconds; 0 for the built one.
    float tapSeconds;
    // The plug-in's mix lock, which the editor follows.
    bool keepMix = false;
};

void PrintTo(const History& history, std::ostream* out)
{
    *out << history.name;
}

Step Preset(const char* name)
{
    return {-1, static_cast<float>(FindFactoryPreset(name))};
}

// The plug-in as DPF's formats hold it: the factory presets, values set as
// the adapter sets a host's shown value.
struct Plugin {
    PluginCore core{static_cast<std::int32_t>(kRate), Motion::kExact, PluginCore::Programs::kFactoryPresets};

    void Apply(const Step& step)
    {
        if (step.index < 0) {
            core.SetProgram(static_cast<int>(step.value));
            return;
        }
        if (const auto normalized = NormalizedIfChanged(step.index, core.GetParameter(step.index), step.value))
            core.SetParameter(step.index, *normalized);
    }

    std::vector<std::uint8_t> State() const
    {
        std::vector<std::uint8_t> blob(kMaxStateSize);
        blob.resize(core.SaveState(StateScope::kFactory, blob.data()));
        return blob;
    }

    Settings Held() const
    {
        StateImage image;
        const std::vector<std::uint8_t> blob = State();
        EXPECT_TRUE(DecodeState(blob.data(), blob.size(), image));
        return image.live;
    }

    // The response to the impulse the editor renders, as long as `frames`.
    analysis::Audio Response(std::size_t frames)
    {
        analysis::Audio response;
        response.sampleRate = kRate;
        response.channels.assign(2, std::vector<float>(frames));
        std::vector<float> in(512, 0.0f);
        in[0] = 1.0f;
        for (std::size_t start = 0; start < frames;) {
            const auto count = static_cast<std::int32_t>(std::min<std::size_t>(start == 0 ? 1 : 512, frames - start));
            core.Process(in.data(), in.data(), response.channels[0].data() + start, response.channels[1].data() + start, count);
            in[0] = 0.0f;
            start += static_cast<std::size_t>(count);
        }
        return response;
    }
};

void Apply(HeldSettings& held, const Step& step, bool keepMix)
{
    if (step.index < 0)
        held.ApplyPreset(static_cast<int>(step.value), keepMix);
    else
        held.SetShown(step.index, step.value);
}

bool SameSettings(const Settings& a, const Settings& b)
{
    for (int i = 0; i < kNumSettings; ++i)
        if (!SameValue(a.values[i], b.values[i]))
            return false;
    return SameValue(a.tapDecayTime, b.tapDecayTime);
}

class EditorHistory : public testing::TestWithParam<History> {};

TEST_P(EditorHistory, HoldsTheCoresSettingsAndMeasuresItsResponse)
{
    const History& history = GetParam();
    Plugin plugin;
    plugin.core.KeepMix(history.keepMix);
    HeldSettings held;
    for (const Step& step : history.steps) {
        plugin.Apply(step);
        Apply(held, step, history.keepMix);
    }
    const Settings core = plugin.Held();
    EXPECT_TRUE(SameSettings(held.Get(), core));
    if (history.tapSeconds == 0.0f)
        EXPECT_TRUE(std::isnan(held.Get().tapDecayTime));
    else
        EXPECT_EQ(held.Get().tapDecayTime, NormalizedValue(kReverbTime, history.tapSeconds));

    // A host that hands back every value it reads changes nothing.
    for (int i = 0; i < kNumSettings; ++i)
        EXPECT_FALSE(held.SetShown(i, held.Shown(i))) << "setting " << i;

    // The editor's response is the plug-in's, and so are its figures.
    const auto response = response::RenderRoomResponse(held.Get(), kRate, response::ImpulseTail(), [] { return false; });
    ASSERT_TRUE(response);
    const analysis::Audio played = plugin.Response(response->Frames());
    for (std::size_t c = 0; c < 2; ++c)
        EXPECT_TRUE(played.channels[c] == response->channels[c]) << "channel " << c;
    EXPECT_TRUE(analysis::AnalyzeDecay(*response).broadband.t30);

    // The state the plug-in would send the editor at open gives the same.
    HeldSettings opened;
    const std::vector<std::uint8_t> blob = plugin.State();
    ASSERT_TRUE(opened.LoadState(blob.data(), blob.size()));
    EXPECT_TRUE(SameSettings(opened.Get(), core));
}

// Size 0 Time 1, the others in the units.
INSTANTIATE_TEST_SUITE_P(
    Histories, EditorHistory,
    testing::Values(History{"SizeMovedAfterTime", {{kReverbTime, 1.0f}, {kRoomSize, 20.0f}}, 1.0f},
                    History{"TimeAloneKeepsTheTaps", {{kReverbTime, 1.0f}, {kRoomSize, 20.0f}, {kReverbTime, 6.0f}, {kDamping, 50.0f}}, 1.0f},
                    History{"TimeAloneAfterOpenKeepsTheBuiltDecay", {{kReverbTime, 1.0f}}, 0.0f},
                    History{"PresetThenTime", {Preset("Cathedral"), {kReverbTime, 2.0f}}, 7.53f},
                    History{"PresetThenSize", {Preset("Cathedral"), {kReverbTime, 2.0f}, {kRoomSize, 60.0f}}, 2.0f},
                    History{"BackToTheFirstPreset", {{kRoomSize, 20.0f}, Preset("Great Hall")}, 0.0f},
                    History{"PresetWithTheMixKept", {{kDryLevel, -20.0f}, {kWetLevel, -3.0f}, Preset("Cathedral"), {kReverbTime, 2.0f}}, 7.53f, true}),
    [](const auto& info) { return std::string(info.param.name); });

// What the editor once measured, a fresh engine set in index order (the
// room first, with the Time then in force), is another sound: the taps of
// Size moved after Time decay at that Time, quieter against the diffusers'
// ring, and the early decay shows it.
TEST(EditorHistory, SizeAfterTimeIsNotTheIndexOrder)
{
    HeldSettings held;
    held.SetShown(kReverbTime, 1.0f);
    held.SetShown(kRoomSize, 20.0f);
    // The early reflections loud enough to shape the start of the wet
    // response the editor measures.
    held.SetShown(kEarlyLevel, 0.0f);
    Settings indexOrder = DefaultSettings();
    for (int i = 0; i < kNumSettings; ++i)
        indexOrder.Set(i, held.Get().values[i]);
    const auto heard = MeasureDecay({held.Get(), kRate}, [] { return false; });
    const auto other = MeasureDecay({indexOrder, kRate}, [] { return false; });
    ASSERT_TRUE(heard && other);
    // The early reflections' decay shows in the start of the wet response:
    // C80 moves by 0.18 dB here, more than its text's last figure.
    ASSERT_TRUE(heard->c80 && other->c80);
    EXPECT_GT(std::fabs(*other->c80 - *heard->c80), 0.1) << "C80 " << *heard->c80 << " dB against " << *other->c80 << " dB";
}

TEST(HeldSettings, AStateThatDoesNotCheckOutChangesNothing)
{
    HeldSettings held;
    held.SetShown(kReverbTime, 1.0f);
    held.SetShown(kRoomSize, 20.0f);
    const Settings before = held.Get();
    Plugin plugin;
    std::vector<std::uint8_t> blob = plugin.State();
    blob[blob.size() / 2] ^= 0x40;
    EXPECT_FALSE(held.LoadState(blob.data(), blob.size()));
    EXPECT_FALSE(held.LoadState(nullptr, 0));
    EXPECT_TRUE(SameSettings(held.Get(), before));
    EXPECT_FALSE(held.ApplyPreset(kNumFactoryPresets));
    EXPECT_TRUE(SameSettings(held.Get(), before));
}

} // namespace
} // namespace corvalen::editor
