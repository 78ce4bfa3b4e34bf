// Ardour 7 as a user meets it, headless: a 48 kHz session with one stereo
// track playing a known file and the module inserted, the user's settings
// applied, a render, the session saved, then reopened in a new Ardour
// process and rendered again. The reopened session must sound as it did
// when it was saved, to the bit, whatever order the user set things in;
// and every format must sound as the VST 2 module does.

#include "tests/ardour/ArdourHost.h"
#include "tests/ardour/SoundDifference.h"

#include "cli/DrySignal.h"
#include "cli/EffectHost.h"
#include "core/FactoryPresets.h"
#include "core/Parameters.h"
#include "formats/dpf/ParameterIndex.h"
#include "cli/Progress.h"
#include "cli/Render.h"
#include "cli/SoundStreams.h"

#include "hosts/vst2/Host.h"

#if defined(CORVALEN_LV2_BUNDLE) || defined(CORVALEN_VST3_BUNDLE)
#include "formats/dpf/DistrhoPluginInfo.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace corvalen::hosts {
namespace {

constexpr double kRate = 48000.0;
constexpr double kTailSeconds = 1.0;

// The demo's dry phrase: hits for the early reflections, then a chord that
// stops dead for the tail.
const Audio& Input()
{
    static const Audio input = cli::SynthesizeDrySignal(kRate);
    return input;
}

// How Ardour reaches each format, and what its controls take.
struct Format {
    const char* label;
    PluginRef plugin;
    // The preset Ardour offers for a program, from the id it knows the plug-in by.
    std::string (*programUri)(int program, const std::string& uniqueId);
    bool normalized; // VST 2 controls take 0..1; the others the value shown, in its unit
};

void PrintTo(const Format& f, std::ostream* out)
{
    *out << f.label << " (" << f.plugin.type << " " << f.plugin.id << ")";
}

std::string Numbered(const char* pattern, const std::string& id, int number)
{
    char uri[256];
    std::snprintf(uri, sizeof uri, pattern, id.c_str(), number);
    return uri;
}

// With CORVALEN_ARDOUR_CALL_LOG=<dir>, the VST 2 module runs behind the call
// log and what Ardour called goes to <dir>/<test>-<run>.txt.
bool LoggingCalls()
{
    const char* dir = std::getenv("CORVALEN_ARDOUR_CALL_LOG");
    return dir && *dir;
}

// Ardour's own URIs for VST 2 and VST3 programs; DPF's for LV2 presets.
const Format kVst2 = {"Vst2", {"LXVST", "Corvalen VST", LoggingCalls() ? CORVALEN_CALL_LOG_MODULE : CORVALEN_VST2_MODULE},
    [](int p, const std::string& id) { return Numbered("VST:%s:%04d", id, p); }, true};

std::vector<Format> Formats()
{
    std::vector<Format> formats = {kVst2};
#ifdef CORVALEN_LV2_BUNDLE
    formats.push_back({"Lv2", {"LV2", DISTRHO_PLUGIN_URI, CORVALEN_LV2_BUNDLE},
        [](int p, const std::string& id) { return Numbered("%s#preset%03d", id, p + 1); }, false});
#endif
#ifdef CORVALEN_VST3_BUNDLE
    formats.push_back({"Vst3", {"VST3", DISTRHO_PLUGIN_NAME, CORVALEN_VST3_BUNDLE},
        [](int p, const std::string& id) { return Numbered("VST3-P:%s:%04d", id, p); }, false});
#endif
    return formats;
}

// What a user sets, in the order they set it: a program first or not, then
// parameters by name, normalized 0..1; a format whose controls show units
// gets the value shown for it.
struct Setting {
    const char* name;
    float value;
};

struct SessionCase {
    const char* label;
    int program; // -1: none chosen
    std::vector<Setting> settings;
};

void PrintTo(const SessionCase& c, std::ostream* out)
{
    *out << c.label << ":";
    if (c.program >= 0)
        *out << " program " << c.program;
    for (const Setting& s : c.settings)
        *out << ", " << s.name << " " << s.value;
}

const std::vector<Setting> kOtherSix = {
    {"Damp", 0.5f}, {"Input BW", 0.4f}, {"Dry", 0.7f}, {"Wet", 0.9f}, {"Early", 0.5f}, {"Tail", 0.75f}};

std::vector<Setting> Then(std::vector<Setting> first, const std::vector<Setting>& rest)
{
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

const SessionCase kCases[] = {
    {"NothingTouched", -1, {}},
    {"ProgramFiveThenSizeThenTime", 5, Then({{"Size", 0.8f}, {"Time", 0.3f}}, kOtherSix)},
    {"ProgramFiveTimeBeforeSize", 5, Then({{"Time", 0.3f}, {"Size", 0.8f}}, kOtherSix)},
};

int IndexOf(const std::string& name)
{
    for (int i = 0; i < kNumParameters; ++i)
        if (name == Parameter(i).name)
            return i;
    ADD_FAILURE() << "no parameter is called " << name;
    return 0;
}

std::vector<Step> StepsFor(const Format& format, const std::string& uniqueId, const SessionCase& c)
{
    std::vector<Step> steps;
    if (c.program >= 0)
        steps.push_back({Step::Kind::Preset, format.programUri(c.program, uniqueId), 0, 0.0, {}});
    for (const Setting& s : c.settings) {
        const int index = IndexOf(s.name);
        steps.push_back({Step::Kind::Parameter, "", index, format.normalized ? s.value : ShownValue(index, s.value), {}});
    }
    return steps;
}

std::string TestLabel()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string label = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : label)
        if (c == '/')
            c = '_';
    return label;
}

void LogCallsIfAsked(ArdourHost& host)
{
    if (LoggingCalls())
        host.LogCallsTo(std::string(std::getenv("CORVALEN_ARDOUR_CALL_LOG")) + "/" + TestLabel());
}

std::string Trouble(const Report& report)
{
    return report.error + "\n--- Ardour printed:\n" + report.output;
}

// Only a host that cannot start is skipped; any later failure is ours.
#define SKIP_IF_ARDOUR_IS_MISSING()                                                       \
    do {                                                                                  \
        if (const auto missing = ArdourHost::Missing())                                   \
            GTEST_SKIP() << "Ardour cannot start here: " << *missing;                     \
    } while (0)
#define SKIP_IF_ARDOUR_DID_NOT_START(report)                                              \
    do {                                                                                  \
        if (!(report).started)                                                            \
            GTEST_SKIP() << "Ardour cannot start here (its Dummy backend did not run): "  \
                         << Trouble(report);                                              \
    } while (0)

using SessionParam = std::tuple<Format, SessionCase>;

std::vector<SessionParam> SessionParams()
{
    std::vector<SessionParam> params;
    for (const Format& format : Formats())
        for (const SessionCase& c : kCases)
            params.emplace_back(format, c);
    return params;
}

void PrintTo(const SessionParam& p, std::ostream* out)
{
    PrintTo(std::get<0>(p), out);
    *out << ", ";
    PrintTo(std::get<1>(p), out);
}

// The parameters Ardour lists: the VST 2 module's eight; in the other
// formats every setting and, after the nine they had first, the host's
// bypass (the mix controls after it), which nothing here engages (LV2's lv2:enabled port reads 1 then).
std::size_t ShownParameters(const Format& format)
{
    return static_cast<std::size_t>(format.normalized ? kNumParameters : kNumSettings + 1);
}

void ExpectNotBypassed(const Format& format, const Report& report)
{
    if (format.normalized)
        return;
    EXPECT_EQ(report.parameters[corvalen::kBypassParameter], format.plugin.type == "LV2" ? 1.0 : 0.0) << "the bypass";
}

class ArdourSession : public ::testing::TestWithParam<SessionParam> {};

TEST_P(ArdourSession, ReopensWithTheSoundItWasSavedWith)
{
    SKIP_IF_ARDOUR_IS_MISSING();
    const auto& [format, session] = GetParam();
    ArdourHost host(format.plugin, kRate, Input(), kTailSeconds);
    LogCallsIfAsked(host);
    const Report played = host.Play(StepsFor(format, host.UniqueId(), session));
    SKIP_IF_ARDOUR_DID_NOT_START(played);
    ASSERT_TRUE(played.done) << Trouble(played);
    // What Ardour shows once the user is done: the settings took.
    // Small rooms too, beyond the VST 2 module's eight, and the bypass.
    ASSERT_EQ(played.parameters.size(), ShownParameters(format)) << Trouble(played);
    ExpectNotBypassed(format, played);
    for (const Setting& s : session.settings) {
        const int index = IndexOf(s.name);
        const double wanted = format.normalized ? s.value : ShownValue(index, s.value);
        EXPECT_NEAR(played.parameters[index], wanted, 1e-5 * std::max(1.0, std::fabs(wanted))) << s.name;
    }
    const Report reopened = host.Reopen();
    ASSERT_TRUE(reopened.done) << Trouble(reopened);

    EXPECT_EQ(reopened.parameters, played.parameters) << "the values Ardour shows after the reopen";
    const SoundDifference difference = Compare(played.render, reopened.render);
    EXPECT_TRUE(difference.Identical()) << "reopened against saved: " << Describe(difference);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArdourSession, ::testing::ValuesIn(SessionParams()),
    [](const ::testing::TestParamInfo<SessionParam>& info) {
        return std::string(std::get<0>(info.param).label) + "_" + std::get<1>(info.param).label;
    });

// The formats whose programs are the factory presets (all but VST 2): Ardour
// lists them by name, and choosing the fifth after moving Size returns (a
// hung Ardour is stopped and reported) with every value the preset's.
std::vector<Format> PresetFormats()
{
    std::vector<Format> formats;
    for (const Format& format : Formats())
        if (!format.normalized)
            formats.push_back(format);
    return formats;
}

class ArdourPresets : public ::testing::TestWithParam<Format> {};

TEST_P(ArdourPresets, ListsThemByNameAndChoosingOneAppliesIt)
{
    SKIP_IF_ARDOUR_IS_MISSING();
    const Format& format = GetParam();
    constexpr int kFifth = 4;
    ArdourHost host(format.plugin, kRate, Input(), kTailSeconds);
    const Report played = host.Play({{Step::Kind::Parameter, "", kRoomSize, 120.0},
                                     {Step::Kind::Preset, format.programUri(kFifth, host.UniqueId())}});
    SKIP_IF_ARDOUR_DID_NOT_START(played);
    ASSERT_TRUE(played.done) << Trouble(played);

    std::multiset<std::string> names;
    for (int p = 0; p < kNumFactoryPresets; ++p)
        names.insert(FactoryPresetAt(p).name);
    EXPECT_EQ(std::multiset<std::string>(played.presetLabels.begin(), played.presetLabels.end()), names);

    ASSERT_EQ(played.parameters.size(), ShownParameters(format)) << Trouble(played);
    ExpectNotBypassed(format, played);
    const Settings& preset = FactoryPresetSettings(kFifth);
    for (int i = 0; i < kNumSettings; ++i) {
        const double wanted = ShownValue(i, preset.values[i]);
        EXPECT_NEAR(played.parameters[corvalen::HostParameterOf(i)], wanted, 1e-5 * std::max(1.0, std::fabs(wanted)))
            << Parameter(i).name << " after choosing " << FactoryPresetAt(kFifth).name;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ArdourPresets, ::testing::ValuesIn(PresetFormats()),
    [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.label); });

// The mix lock in a session Ardour saved, put there as the plug-in saves it
// when it is on (the editor that turns it on needs a display): Ardour's
// reopening restores it, a program then chosen from Ardour's VST3 list
// keeps the session's Dry and Wet, and Ardour's next save keeps the lock.
// An LV2 preset Ardour applies itself (the preset's port values and state)
// brings the preset's Dry and Wet: the plug-in chooses no program there.
class ArdourKeepMix : public ::testing::TestWithParam<Format> {};

TEST_P(ArdourKeepMix, ASessionSavedWithTheLockReopensWithIt)
{
    SKIP_IF_ARDOUR_IS_MISSING();
    const Format& format = GetParam();
    constexpr int kFifth = 4;
    constexpr double kDry = -4.0;
    constexpr double kWet = -30.0;
    ArdourHost host(format.plugin, kRate, Input(), kTailSeconds);
    const Report played = host.Play({{Step::Kind::Parameter, "", kDryLevel, kDry, {}}, {Step::Kind::Parameter, "", kWetLevel, kWet, {}}});
    SKIP_IF_ARDOUR_DID_NOT_START(played);
    ASSERT_TRUE(played.done) << Trouble(played);

    // The key and its value as each format's state holds them: DPF's text
    // in the VST3 chunk, a property of the LV2 state.
    const bool vst3 = format.plugin.type == "VST3";
    const auto lock = [vst3](bool on) {
        return vst3 ? std::string("keep_mix") + '\0' + (on ? '1' : '0') + '\0'
                    : std::string("<urn:distrho:keep_mix> \"") + (on ? '1' : '0') + '"';
    };
    const std::vector<std::string> saved = host.SavedPluginStates();
    ASSERT_FALSE(saved.empty()) << "no state of the plug-in in the saved session";
    for (const std::string& state : saved)
        ASSERT_NE(state.find(lock(false)), std::string::npos) << "the lock, off, in the state Ardour saved:\n" << state;
    host.EditSavedPluginStates([&](std::string& state) { state.replace(state.find(lock(false)), lock(false).size(), lock(true)); });

    const Report reopened = host.Reopen({{Step::Kind::Preset, format.programUri(kFifth, host.UniqueId()), 0, 0.0, {}}});
    ASSERT_TRUE(reopened.done) << Trouble(reopened);
    ASSERT_EQ(reopened.parameters.size(), ShownParameters(format)) << Trouble(reopened);
    const Settings& preset = FactoryPresetSettings(kFifth);
    for (int i = 0; i < kNumSettings; ++i) {
        const bool kept = vst3 && (i == kDryLevel || i == kWetLevel);
        const double wanted = kept ? (i == kDryLevel ? kDry : kWet) : ShownValue(i, preset.values[i]);
        EXPECT_NEAR(reopened.parameters[corvalen::HostParameterOf(i)], wanted, 1e-5 * std::max(1.0, std::fabs(wanted)))
            << Parameter(i).name << " after choosing " << FactoryPresetAt(kFifth).name;
    }
    for (const std::string& state : host.SavedPluginStates())
        EXPECT_NE(state.find(lock(true)), std::string::npos) << "the lock in the state Ardour saved again:\n" << state;
}

INSTANTIATE_TEST_SUITE_P(Formats, ArdourKeepMix, ::testing::ValuesIn(PresetFormats()),
    [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.label); });

// The VST 2 module through our own host library, program 0, nothing touched.
Audio ReferenceRender()
{
    auto effect = cli::StartEffect({CORVALEN_VST2_MODULE, std::nullopt, {}}, kRate);
    struct Collect : cli::FrameSink {
        Audio audio;
        void Write(const float* interleaved, sf_count_t frames) override
        {
            for (sf_count_t n = 0; n < frames; ++n)
                for (std::size_t c = 0; c < audio.channels.size(); ++c)
                    audio.channels[c].push_back(interleaved[n * 2 + c]);
        }
    } sink;
    sink.audio.sampleRate = kRate;
    sink.audio.channels.resize(2);
    cli::AudioSource source(Input());
    cli::Progress quiet(false, Input().Seconds());
    cli::TailPolicy tail;
    tail.seconds = kTailSeconds;
    cli::RenderThrough(*effect, source, sink, tail, quiet);
    return sink.audio;
}

class ArdourFormat : public ::testing::TestWithParam<Format> {};

// Ardour puts nothing of its own on the track's sound (fader at unity, no
// fades on the region), so what it renders through any format with nothing
// touched is what the VST 2 module gives any host.
TEST_P(ArdourFormat, RendersWhatTheVst2ModuleGivesAnyHost)
{
    SKIP_IF_ARDOUR_IS_MISSING();
    ArdourHost host(GetParam().plugin, kRate, Input(), kTailSeconds);
    LogCallsIfAsked(host);
    const Report played = host.Play({});
    SKIP_IF_ARDOUR_DID_NOT_START(played);
    ASSERT_TRUE(played.done) << Trouble(played);
    const SoundDifference difference = Compare(ReferenceRender(), played.render);
    EXPECT_TRUE(difference.Identical()) << "Ardour against our host's VST 2 render: " << Describe(difference);
}

INSTANTIATE_TEST_SUITE_P(Formats, ArdourFormat, ::testing::ValuesIn(Formats()),
    [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.label); });

// The module's own program names, as our host library reads them.
std::vector<std::string> ProgramNames()
{
    vst2::Effect effect(CORVALEN_VST2_MODULE);
    std::vector<std::string> names;
    for (int p = 0; p < effect.record()->numPrograms; ++p) {
        effect.setProgram(p);
        names.push_back(effect.programName());
    }
    return names;
}

// Ardour asks effGetProgramNameIndexed for each program and lists "N - name"
// with the name the module gives, or "Preset N" when it gives none.
TEST(ArdourVst2, ListsTheModuleProgramNames)
{
    SKIP_IF_ARDOUR_IS_MISSING();
    ArdourHost host(kVst2.plugin, kRate, Input(), kTailSeconds);
    const Report played = host.Play({});
    SKIP_IF_ARDOUR_DID_NOT_START(played);
    ASSERT_TRUE(played.done) << Trouble(played);
    const std::vector<std::string> names = ProgramNames();
    std::vector<std::string> expected;
    for (std::size_t p = 0; p < names.size(); ++p)
        expected.push_back(std::to_string(p) + " - " + names[p]);
    EXPECT_EQ(played.presetLabels, expected);
}

} // namespace
} // namespace corvalen::hosts
