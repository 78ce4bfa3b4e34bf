// Ardour 7 as a user meets it, headless: a 48 kHz session with one stereo
// track playing a known file and the module inserted, the user's settings
// applied, a render, the session saved, then reopened in a new Ardour
// process and rendered again. The reopened session must sound as it did
// when it was saved, to the bit, whatever order the user set things in.

#include "ArdourHost.h"
#include "SoundDifference.h"

#include <DrySignal.h>
#include <EffectHost.h>
#include <Progress.h>
#include <Render.h>
#include <SoundStreams.h>

#include <Host.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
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

// What a user sets, in the order they set it: a program first or not, then
// parameters by the module's own names, normalized 0..1 as the module takes them.
struct Setting {
    const char* name;
    float value;
};

struct SessionCase {
    const char* label;
    int program; // -1: none chosen
    std::vector<Setting> settings;
};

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

void PrintTo(const SessionCase& c, std::ostream* out)
{
    *out << c.label << ":";
    if (c.program >= 0)
        *out << " program " << c.program;
    for (const Setting& s : c.settings)
        *out << ", " << s.name << " " << s.value;
}

// The VST 2 module as Ardour finds it, and what the module itself says
// through our own host library: the reference for every format.
struct Vst2Module {
    std::string path = CORVALEN_VST2_MODULE;
    int uniqueId = 0;
    std::vector<std::string> parameterNames;
    std::vector<std::string> programNames;

    Vst2Module()
    {
        vst2::Effect effect(path);
        uniqueId = effect.record()->uniqueID;
        for (int i = 0; i < effect.record()->numParams; ++i)
            parameterNames.push_back(effect.paramName(i));
        for (int p = 0; p < effect.record()->numPrograms; ++p) {
            effect.setProgram(p);
            programNames.push_back(effect.programName());
        }
    }

    int IndexOf(const std::string& name) const
    {
        for (std::size_t i = 0; i < parameterNames.size(); ++i)
            if (parameterNames[i] == name)
                return static_cast<int>(i);
        ADD_FAILURE() << "the module has no parameter " << name;
        return 0;
    }
};

const Vst2Module& Module()
{
    static const Vst2Module module;
    return module;
}

// With CORVALEN_ARDOUR_CALL_LOG=<dir>, the VST 2 cases run the module behind
// the call log and write what Ardour called to <dir>/<test>-<run>.txt.
PluginRef Vst2Plugin()
{
    const char* logDir = std::getenv("CORVALEN_ARDOUR_CALL_LOG");
    return {"LXVST", "Corvalen VST", logDir && *logDir ? CORVALEN_CALL_LOG_MODULE : Module().path};
}

std::vector<Step> Vst2Steps(const SessionCase& c)
{
    std::vector<Step> steps;
    if (c.program >= 0) {
        char uri[64];
        std::snprintf(uri, sizeof uri, "VST:%d:%04d", Module().uniqueId, c.program);
        steps.push_back({Step::Kind::Preset, uri});
    }
    for (const Setting& s : c.settings)
        steps.push_back({Step::Kind::Parameter, "", Module().IndexOf(s.name), s.value});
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
    const char* logDir = std::getenv("CORVALEN_ARDOUR_CALL_LOG");
    if (logDir && *logDir)
        host.LogCallsTo(std::string(logDir) + "/" + TestLabel());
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

class ArdourVst2Session : public ::testing::TestWithParam<SessionCase> {};

TEST_P(ArdourVst2Session, ReopensWithTheSoundItWasSavedWith)
{
    SKIP_IF_ARDOUR_IS_MISSING();
    ArdourHost host(Vst2Plugin(), kRate, Input(), kTailSeconds);
    LogCallsIfAsked(host);
    const Report played = host.Play(Vst2Steps(GetParam()));
    SKIP_IF_ARDOUR_DID_NOT_START(played);
    ASSERT_TRUE(played.done) << Trouble(played);
    const Report reopened = host.Reopen();
    ASSERT_TRUE(reopened.done) << Trouble(reopened);

    EXPECT_EQ(reopened.parameters, played.parameters) << "the values Ardour shows after the reopen";
    const SoundDifference difference = Compare(played.render, reopened.render);
    EXPECT_TRUE(difference.Identical()) << "reopened against saved: " << Describe(difference);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArdourVst2Session, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<SessionCase>& info) { return std::string(info.param.label); });

// The module through our own host library, program 0, nothing touched.
Audio ReferenceRender()
{
    auto effect = cli::StartEffect({Module().path, std::nullopt, {}}, kRate);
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

// Ardour puts nothing of its own on the track's sound (fader at unity, no
// fades on the region): what it renders through the module is what the
// module gives any host.
TEST(ArdourVst2, RendersWhatTheModuleGivesAnyHost)
{
    SKIP_IF_ARDOUR_IS_MISSING();
    ArdourHost host(Vst2Plugin(), kRate, Input(), kTailSeconds);
    const Report played = host.Play({});
    SKIP_IF_ARDOUR_DID_NOT_START(played);
    ASSERT_TRUE(played.done) << Trouble(played);
    const SoundDifference difference = Compare(ReferenceRender(), played.render);
    EXPECT_TRUE(difference.Identical()) << "Ardour against our host: " << Describe(difference);
}

// Ardour asks effGetProgramNameIndexed for each program and lists "N - name"
// with the name the module gives, or "Preset N" when it gives none.
TEST(ArdourVst2, ListsTheModuleProgramNames)
{
    SKIP_IF_ARDOUR_IS_MISSING();
    ArdourHost host(Vst2Plugin(), kRate, Input(), kTailSeconds);
    const Report played = host.Play({});
    SKIP_IF_ARDOUR_DID_NOT_START(played);
    ASSERT_TRUE(played.done) << Trouble(played);
    std::vector<std::string> expected;
    for (std::size_t p = 0; p < Module().programNames.size(); ++p)
        expected.push_back(std::to_string(p) + " - " + Module().programNames[p]);
    EXPECT_EQ(played.presetLabels, expected);
}

} // namespace
} // namespace corvalen::hosts
