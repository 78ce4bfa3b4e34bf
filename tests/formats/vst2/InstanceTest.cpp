// The shell linked in: what the host cannot see directly, the engine's rate
// and how the host's calls tune it.

#include "formats/vst2/ACorvalen.h"
#include "hosts/vst2/Host.h"
#include "formats/vst2/PluginEntry.h"
#include "tests/common/Program.h"
#include "tests/common/Stereo.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using corvalen::test::FirstDifference;
using corvalen::test::kProgramValues;
using corvalen::test::Stereo;
constexpr int kFrames = 6000;

Stereo Impulse() { return corvalen::test::Impulse(kFrames, 1.0f, -0.5f); }

using corvalen::ACorvalen;
using corvalen::Corvalen;

Stereo Render(ACorvalen& fx)
{
    Stereo in = Impulse();
    Stereo out(kFrames);
    float* inputs[2] = {in.left.data(), in.right.data()};
    float* outputs[2] = {out.left.data(), out.right.data()};
    fx.processReplacing(inputs, outputs, kFrames);
    return out;
}

Stereo Render(Corvalen& engine)
{
    Stereo in = Impulse();
    Stereo out(kFrames);
    engine.PerformDSPLoop(in.left.data(), in.right.data(), out.left.data(), out.right.data(), kFrames);
    return out;
}

using Sets = std::vector<std::pair<int, float>>;

// An engine given program 0 the way a fresh instance applies it, then the
// sets one by one, as the engine's setters take them.
Stereo EngineAfter(std::int32_t rate, const Sets& sets)
{
    Corvalen engine(rate);
    for (int i = 0; i < 8; ++i)
        engine.SetParameterValue(i, kProgramValues[i]);
    for (const auto& [index, value] : sets)
        engine.SetParameterValue(index, value);
    return Render(engine);
}

Sets Program()
{
    Sets sets;
    for (int i = 0; i < 8; ++i)
        sets.emplace_back(i, kProgramValues[i]);
    return sets;
}

Sets Join(Sets a, const Sets& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the host does, and the engine's sets it must sound like. A program
// change is its eight values in index order; a value equal to the one in
// force reaches the engine not at all, so that a host repeating what it
// restored leaves the sound alone.
struct HostSequence {
    const char* name;
    Sets host;          // index -1: a program change to the value's number
    Sets engine;
};

void PrintTo(const HostSequence& sequence, std::ostream* out)
{
    const auto print = [out](const Sets& sets) {
        for (const auto& [index, value] : sets) {
            if (index < 0)
                *out << " program=" << value;
            else
                *out << " p" << index << "=" << value;
        }
    };
    *out << "host sets";
    print(sequence.host);
    *out << "; engine sets";
    print(sequence.engine);
}

const HostSequence kSequences[] = {
    {"size_then_time", {{0, 0.7f}, {1, 0.3f}}, {{0, 0.7f}, {1, 0.3f}}},
    {"time_then_size", {{1, 0.3f}, {0, 0.7f}}, {{1, 0.3f}, {0, 0.7f}}},
    {"size_again_after_time", {{0, 0.7f}, {1, 0.3f}, {0, 0.7f}}, {{0, 0.7f}, {1, 0.3f}}},
    {"program_after_changes", {{0, 0.7f}, {1, 0.3f}, {4, 0.2f}, {-1, 5.0f}}, Join({{0, 0.7f}, {1, 0.3f}, {4, 0.2f}}, Program())},
    {"program_untouched", {{-1, 0.0f}, {-1, 5.0f}}, {}},
    {"clamped_and_ignored", {{2, 1.7f}, {3, -0.2f}, {1, std::numeric_limits<float>::quiet_NaN()}, {2, 1.0f}}, {{2, 1.0f}, {3, 0.0f}}},
    {"levels_and_beyond", {{5, 1.5f}, {6, -0.5f}, {7, 0.0f}, {0, 1.2f}}, {{5, 1.5f}, {6, -0.5f}, {7, 0.0f}, {0, 1.2f}}},
};

class InstanceSequence : public ::testing::TestWithParam<HostSequence> {};

TEST_P(InstanceSequence, TunesAsTheEngineSetsInOrder)
{
    ACorvalen fx(vst2::hostCallback);
    for (const auto& [index, value] : GetParam().host) {
        if (index < 0)
            fx.setProgram(static_cast<int>(value));
        else
            fx.setParameter(index, value);
    }
    const Stereo out = Render(fx), expected = EngineAfter(44100, GetParam().engine);
    EXPECT_EQ(out, expected) << "first difference at frame " << FirstDifference(out, expected);
}

INSTANTIATE_TEST_SUITE_P(Instance, InstanceSequence, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Instance, RebuildForTheHostRateKeepsWhatTheTapGainsHeard)
{
    ACorvalen fx(vst2::hostCallback);
    fx.setParameter(0, 0.33f);
    fx.setParameter(1, 0.6f); // after the room: the tap gains keep the 0.1 decay
    fx.setParameter(2, 1.7f);
    const Corvalen* old = &fx.core.Engine();
    fx.setSampleRate(48000.0f);
    fx.resume();
    EXPECT_NE(&fx.core.Engine(), old);
    EXPECT_EQ(fx.core.SampleRate(), 48000);
    const Stereo out = Render(fx), expected = EngineAfter(48000, {{0, 0.33f}, {1, 0.6f}, {2, 1.7f}});
    EXPECT_EQ(out, expected) << "first difference at frame " << FirstDifference(out, expected);

    // The same rate again keeps the engine.
    old = &fx.core.Engine();
    fx.resume();
    EXPECT_EQ(&fx.core.Engine(), old);
}

TEST(Instance, EngineRateFollowsUsableHostRates)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float rate;
        std::int32_t engineRate; // after starting from 48000
    };
    const Case cases[] = {
        {44100.0f, 44100}, {44100.9f, 44100}, {96000.0f, 96000}, {8000.0f, 8000},   {8000.99f, 8000},
        {384000.0f, 384000}, {384000.9f, 384000}, {7999.99f, 48000}, {384001.0f, 48000}, {0.0f, 48000},
        {-44100.0f, 48000}, {nan, 48000}, {inf, 48000}, {-inf, 48000}, {3e38f, 48000},
    };
    for (const Case& c : cases) {
        ACorvalen fx(vst2::hostCallback);
        EXPECT_EQ(fx.core.SampleRate(), 44100);
        fx.setSampleRate(48000.0f);
        fx.resume();
        fx.setSampleRate(c.rate);
        fx.resume();
        EXPECT_EQ(fx.core.SampleRate(), c.engineRate) << c.rate;
    }
}

std::string StoredName(const ACorvalen& fx, int program)
{
    char name[corvalen::kMaxProgramName + 1];
    EXPECT_TRUE(fx.core.GetProgramName(program, name));
    return name;
}

TEST(Instance, StoredProgramNameIsCutAt24)
{
    ACorvalen fx(vst2::hostCallback);
    fx.setProgram(3);
    char name[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    fx.setProgramName(name);
    EXPECT_EQ(StoredName(fx, 3), "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(StoredName(fx, 2), "---");
    EXPECT_EQ(StoredName(fx, 4), "---");
}

TEST(Instance, BankHoldsSixteenEqualEntries)
{
    ACorvalen fx(vst2::hostCallback);
    for (int p = 0; p < corvalen::kNumPrograms; ++p) {
        fx.setParameter(0, 0.99f);
        fx.setProgram(p);
        EXPECT_EQ(StoredName(fx, p), "---") << p;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(fx.getParameter(i), kProgramValues[i]) << p << " " << i;
    }
}

TEST(Instance, EffClosedDeletesTheInstance)
{
    static int destroyed = 0;
    struct Counted : ACorvalen {
        using ACorvalen::ACorvalen;
        ~Counted() override { ++destroyed; }
    };
    auto* fx = new Counted(vst2::hostCallback);
    vst2::AEffect* effect = fx->getAeffect();
    EXPECT_EQ(effect->object, fx);
    effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(destroyed, 1);
}

// Both linked-in entries answer hosts as the module's main does; the
// module's builds the design's voice alone (it offers no dense controls),
// the other both voices, each kept through the rebuilds of a new rate and
// of the other motion.
TEST(Instance, LinkedInEntriesBehaveAsTheModulesMain)
{
    struct Entry {
        const char* name;
        vst2::EntryProc main;
        corvalen::Voices voices;
    };
    auto refusing = [](vst2::AEffect*, vst2::VstInt32, vst2::VstInt32, vst2::VstIntPtr, void*, float) -> vst2::VstIntPtr { return 0; };
    for (const Entry& entry : {Entry{"module's", CorvalenPluginMain, corvalen::Voices::kDesign},
                               Entry{"with dense", CorvalenPluginMainWithDense, corvalen::Voices::kDesignAndDense}}) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.main(refusing), nullptr);
        EXPECT_EQ(entry.main(nullptr), nullptr);
        vst2::AEffect* effect = entry.main(vst2::hostCallback);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->uniqueID, 0x61736461);
        corvalen::PluginCore& core = BuiltInCore(*effect);
        EXPECT_EQ(core.Engine().GetVoices(), entry.voices);
        ASSERT_TRUE(core.SetSampleRate(96000));
        ASSERT_TRUE(core.SetMotion(corvalen::Motion::kSmooth));
        EXPECT_EQ(core.Engine().GetVoices(), entry.voices) << "after the rebuilds";
        effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
    }
}

// A state that turns the dense voice on (saved by a format that has it)
// loads into the module, which plays the design's voice as if it were
// off and saves the setting back as it came.
TEST(Instance, DenseStateLoadsAndPlaysTheDesignsVoice)
{
    for (const bool isPreset : {false, true}) {
        SCOPED_TRACE(isPreset ? "program" : "bank");
        const corvalen::StateScope scope = isPreset ? corvalen::StateScope::kProgram : corvalen::StateScope::kBank;
        corvalen::PluginCore source;
        source.SetParameter(corvalen::kDense, 1.0f);
        source.SetParameter(corvalen::kModulation, 0.5f);
        std::vector<std::uint8_t> state(corvalen::kMaxStateSize);
        state.resize(source.SaveState(scope, state.data()));

        ACorvalen fx(vst2::hostCallback), untouched(vst2::hostCallback);
        ASSERT_NE(fx.setChunk(state.data(), static_cast<vst2::VstInt32>(state.size()), isPreset), 0);
        EXPECT_EQ(fx.core.GetParameter(corvalen::kDense), 1.0f);
        const Stereo out = Render(fx), expected = Render(untouched);
        EXPECT_FALSE(fx.core.Engine().DenseEngaged());
        EXPECT_EQ(out, expected) << "first difference at frame " << FirstDifference(out, expected);
        void* saved = nullptr;
        const vst2::VstInt32 size = fx.getChunk(&saved, isPreset);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(saved), static_cast<std::uint8_t*>(saved) + size), state);
    }
}

} // namespace
