// The Linux VST3 module through our own small VST3 host: its sound against
// the VST 2 module's, bit for bit, at each rate, for shown values, after a
// program change and after its state is restored in a new instance. DPF's
// VST3 state carries each parameter's value as text after the blob, which
// the host hands back on load: that repeat must change nothing.

#include "tests/formats/dpf/FormatFixture.h"
#include "hosts/vst3/Vst3Host.h"

#include "core/PluginCore.h"
#include "formats/dpf/Base64Text.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>

namespace {

using namespace formats_test;

const char* const kModule = CORVALEN_VST3_MODULE;
constexpr std::size_t kFrames = 16384;

Stereo Render(vst3host::Plugin& fx, const Stereo& in)
{
    return RenderBlocks(in, {512}, [&](const float* inL, const float* inR, float* outL, float* outR, std::uint32_t n) {
        fx.process(inL, inR, outL, outR, static_cast<std::int32_t>(n));
    });
}

void Apply(vst3host::Plugin& fx, const std::vector<Setting>& settings)
{
    for (const Setting& s : settings)
        fx.setParameter(fx.parameterId(corvalen::Parameter(s.index).name), Shown(s.index, s.normalized));
}

class Vst3ModuleTest : public ::testing::Test {
protected:
    Stereo input = TestInput(kFrames);
};

TEST_F(Vst3ModuleTest, AnnouncesTheParametersInTheirUnits)
{
    vst3host::Plugin fx(kModule);
    EXPECT_EQ(fx.className(), "Corvalen");
    for (int i = 0; i < corvalen::kNumParameters; ++i) {
        const corvalen::ParameterInfo& table = corvalen::Parameter(i);
        SCOPED_TRACE(table.name);
        const std::uint32_t id = fx.parameterId(table.name);
        // The default as the display rounds it (through the logarithmic
        // scale for Size and Time), and program 0's value behind it.
        EXPECT_NEAR(fx.parameter(id), corvalen::DefaultShown(i), 1e-5 * std::max(1.0, std::fabs(corvalen::DefaultShown(i))));
        EXPECT_EQ(corvalen::NormalizedValue(i, fx.parameter(id)), table.defaultValue);
    }
}

TEST_F(Vst3ModuleTest, ProgramZeroSoundsLikeTheVst2ModuleAtEachRate)
{
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        SCOPED_TRACE(rate);
        vst3host::Plugin fx(kModule);
        ASSERT_TRUE(fx.activate(rate, 8192));
        const Stereo out = Render(fx, input);
        const Stereo reference = Vst2Render(input, static_cast<float>(rate));
        EXPECT_EQ(out, reference) << "first difference at frame " << FirstDifference(out, reference);
    }
}

TEST_F(Vst3ModuleTest, ShownValuesSoundLikeTheirNormalizedValues)
{
    const std::vector<Setting> settings = {{1, 0.25f}, {0, 0.8f}, {2, 0.05f}, {3, 1.0f}, {4, 0.5f}, {5, 0.95f}, {6, 0.0f}, {7, 0.33f}};
    vst3host::Plugin fx(kModule);
    ASSERT_TRUE(fx.activate(48000.0, 8192));
    Apply(fx, settings);
    const Stereo out = Render(fx, input);
    const Stereo reference = Vst2Render(input, 48000.0f, settings);
    EXPECT_EQ(out, reference) << "first difference at frame " << FirstDifference(out, reference);
}

// Choosing a program through the program parameter sets all eight values
// back to the program's, as the VST 2 module's program change does (the
// early reflections then take the decay of the Time in force).
// The programs are the factory presets: one chosen after moving controls
// sounds as the preset does in a fresh core, whatever was moved.
TEST_F(Vst3ModuleTest, AProgramChangeAppliesTheProgram)
{
    vst3host::Plugin fx(kModule);
    ASSERT_TRUE(fx.activate(44100.0, 8192));
    Apply(fx, {{0, 0.9f}, {4, 0.1f}});
    Render(fx, Stereo(64));
    // DPF takes a program change from the controller, as a host's program list does.
    fx.setParameter(fx.parameterId("Current Program"), 3.0);
    Render(fx, Stereo(64));
    fx.activate(44100.0, 8192);
    const Stereo out = Render(fx, input);

    corvalen::PluginCore core(44100);
    ASSERT_TRUE(core.ApplyPreset(3));
    Stereo reference(input.frames());
    core.Process(input.left.data(), input.right.data(), reference.left.data(), reference.right.data(),
                 static_cast<std::int32_t>(input.frames()));
    EXPECT_EQ(out, reference) << "first difference at frame " << FirstDifference(out, reference);
}

TEST_F(Vst3ModuleTest, StateRestoresTheSoundInANewInstance)
{
    const std::vector<Setting> history = {{1, 0.7f}, {0, 0.45f}, {1, 0.15f}, {2, 0.9f}, {4, 0.2f}, {7, 0.6f}};
    vst3host::Plugin fx(kModule);
    ASSERT_TRUE(fx.activate(44100.0, 8192));
    Apply(fx, history);
    Render(fx, input);
    const std::vector<std::uint8_t> state = fx.saveState();

    vst3host::Plugin restored(kModule);
    ASSERT_TRUE(restored.loadState(state));
    ASSERT_TRUE(restored.activate(44100.0, 8192));
    const Stereo out = Render(restored, input);
    const Stereo reference = Vst2Render(input, 44100.0f, history);
    EXPECT_EQ(out, reference) << "first difference at frame " << FirstDifference(out, reference);
}

// A session saved before the presets: DPF's state stream as the module
// wrote it then, with the sixteen-program bank's state (version 1) and its
// program 12 current. It reopens with the sound it was saved with.
TEST_F(Vst3ModuleTest, ASessionSavedBeforeThePresetsSoundsAsSaved)
{
    const std::vector<Setting> history = {{1, 0.7f}, {0, 0.45f}, {1, 0.15f}, {2, 0.9f}, {4, 0.2f}, {7, 0.6f}};
    vst3host::Plugin fx(kModule);
    ASSERT_TRUE(fx.activate(44100.0, 8192));
    Apply(fx, history);
    Render(fx, input); // the values reach DPF's saved parameters in a block
    const std::vector<std::uint8_t> now = fx.saveState();

    corvalen::PluginCore before(44100);
    before.SetProgram(12);
    for (const Setting& s : history)
        before.SetParameter(s.index, s.normalized);
    std::uint8_t blob[corvalen::kMaxStateSize];
    const std::size_t size = before.SaveState(corvalen::StateScope::kBank, blob);
    ASSERT_EQ(blob[4], 1) << "the state of the build before the presets";

    // This build's stream, with what the old one wrote in its place: the
    // program, no state key but "state", and the old blob in it.
    std::string stream(now.begin(), now.end());
    const auto replace = [&stream](const std::string& from, const std::string& to) {
        const std::size_t at = stream.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        stream.replace(at, from.size(), to);
    };
    const std::string nul(1, '\0');
    replace("__dpf_program__" + nul + "0" + nul, "__dpf_program__" + nul + "12" + nul);
    const std::size_t begin = stream.find("__dpf_state_begin__" + nul) + 20;
    const std::size_t end = stream.find(nul + "__dpf_state_end__");
    ASSERT_LT(begin, end);
    stream.replace(begin, end - begin, "state" + nul + corvalen::Base64Text(blob, size));

    vst3host::Plugin reopened(kModule);
    ASSERT_TRUE(reopened.loadState(std::vector<std::uint8_t>(stream.begin(), stream.end())));
    ASSERT_TRUE(reopened.activate(44100.0, 8192));
    const Stereo out = Render(reopened, input);
    const Stereo reference = Vst2Render(input, 44100.0f, history);
    EXPECT_EQ(out, reference) << "first difference at frame " << FirstDifference(out, reference);
}

} // namespace
