// The shell linked in: what the host cannot see directly, the engine's rate
// and the order in which values reach setParameter.

#include "ACorvalen.h"
#include "Host.h"
#include "PluginEntry.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using corvalen::ACorvalen;

// What each of the sixteen programs holds before any edit, by parameter index. The tests compare
// with it exactly, without a tolerance.
const float kProgramValues[8] = {0.5f, 0.1f, 0.3f, 0.7f, 0.9f, 0.8f, 0.6f, 1.0f};

// Sees every value on its way to the engine.
class Spy : public ACorvalen {
public:
    using ACorvalen::ACorvalen;
    // Records before forwarding, so calls holds the value as it was sent, before any clamping.
    // Nothing the base constructor sends can land here: until Spy itself is constructed, a virtual
    // call goes to ACorvalen's own version.
    void setParameter(vst2::VstInt32 index, float value) override
    {
        calls.emplace_back(index, value);
        ACorvalen::setParameter(index, value);
    }
    std::vector<std::pair<int, float>> calls;
};

std::vector<std::pair<int, float>> ProgramInOrder()
{
    std::vector<std::pair<int, float>> calls;
    for (int i = 0; i < 8; ++i)
        calls.emplace_back(i, kProgramValues[i]);
    return calls;
}

TEST(Instance, ProgramChangeSetsTheEightValuesInIndexOrder)
{
    Spy spy(vst2::hostCallback);
    EXPECT_EQ(spy.engineRate, 44100);
    EXPECT_EQ(spy.engine->sampleRate, 44100);
    // The second 5 selects the program already current, which must send all eight values again; 0
    // and 15 are the two ends of the bank.
    for (int p : {5, 5, 0, 15}) {
        spy.calls.clear();
        spy.setProgram(p);
        EXPECT_EQ(spy.calls, ProgramInOrder()) << "program " << p;
    }
    // The eight calls from program 15 must go first, or the check that 16 and -1 send nothing
    // would fail.
    spy.calls.clear();
    for (int p : {16, -1})
        spy.setProgram(p);
    EXPECT_TRUE(spy.calls.empty());
}

TEST(Instance, ResumeRebuildsWithTheCurrentValuesInIndexOrder)
{
    Spy spy(vst2::hostCallback);
    spy.setParameter(0, 0.33f);
    spy.setParameter(2, 1.7f); // read back clamped to 1
    spy.calls.clear();
    // Kept for its address only: resume replaces the engine, so this pointer must not be
    // dereferenced afterwards.
    const corvalen::Corvalen* old = spy.engine.get();
    spy.setSampleRate(48000.0f);
    spy.resume();
    EXPECT_NE(spy.engine.get(), old);
    EXPECT_EQ(spy.engine->sampleRate, 48000);
    // Parameter 2 is expected as 1.0 although the spy was handed 1.7, because the rebuild sends
    // the stored value, not the one first received.
    std::vector<std::pair<int, float>> expected = ProgramInOrder();
    expected[0].second = 0.33f;
    expected[2].second = 1.0f;
    EXPECT_EQ(spy.calls, expected);

    // The same rate again keeps the engine and sends nothing.
    spy.calls.clear();
    old = spy.engine.get();
    spy.resume();
    EXPECT_EQ(spy.engine.get(), old);
    EXPECT_TRUE(spy.calls.empty());
}

TEST(Instance, EngineRateFollowsUsableHostRates)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float rate;
        std::int32_t engineRate; // after starting from 48000
    };
    // Starting from 48000 makes a refused rate visible as no change. The fraction is dropped
    // before the upper limit applies: 384000.9 gives 384000, while 384001 is refused. 7999.99
    // stays below the lower limit of 8000.
    const Case cases[] = {
        {44100.0f, 44100}, {44100.9f, 44100}, {96000.0f, 96000}, {8000.0f, 8000},   {8000.99f, 8000},
        {384000.0f, 384000}, {384000.9f, 384000}, {7999.99f, 48000}, {384001.0f, 48000}, {0.0f, 48000},
        {-44100.0f, 48000}, {nan, 48000}, {inf, 48000}, {-inf, 48000}, {3e38f, 48000},
    };
    for (const Case& c : cases) {
        ACorvalen fx(vst2::hostCallback);
        fx.setSampleRate(48000.0f);
        fx.resume();
        fx.setSampleRate(c.rate);
        fx.resume();
        EXPECT_EQ(fx.engineRate, c.engineRate) << c.rate;
        EXPECT_EQ(fx.engine->sampleRate, c.engineRate) << c.rate;
    }
}

TEST(Instance, StoredProgramNameIsCutAt24)
{
    ACorvalen fx(vst2::hostCallback);
    fx.setProgram(3);
    // Thirty characters, of which A to X fit. Programs 2 and 4 are checked to show that the write
    // stays within its own entry.
    char name[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    fx.setProgramName(name);
    EXPECT_EQ(std::string(fx.programs[3].name), "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(std::string(fx.programs[2].name), "---");
    EXPECT_EQ(std::string(fx.programs[4].name), "---");
}

TEST(Instance, BankHoldsSixteenEqualEntries)
{
    ACorvalen fx(vst2::hostCallback);
    for (int p = 0; p < ACorvalen::kNumPrograms; ++p) {
        EXPECT_EQ(std::string(fx.programs[p].name), "---") << p;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(fx.programs[p].values[i], kProgramValues[i]) << p << " " << i;
    }
}

TEST(Instance, EffClosedDeletesTheInstance)
{
    // Static because a local class cannot use its function's automatic variables; it also outlives
    // the instance, so it can be read after the close.
    static int destroyed = 0;
    struct Counted : ACorvalen {
        using ACorvalen::ACorvalen;
        ~Counted() override { ++destroyed; }
    };
    auto* fx = new Counted(vst2::hostCallback);
    vst2::AEffect* effect = fx->getAeffect();
    EXPECT_EQ(effect->object, fx);
    // This call deletes fx, so the test has no delete of its own and touches neither fx nor effect
    // afterwards.
    effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(destroyed, 1);
}

TEST(Instance, LinkedInEntryBehavesAsTheModulesMain)
{
    // A host that answers 0 to every request; the entry must then return null, as it does without
    // a callback.
    auto refusing = [](vst2::AEffect*, vst2::VstInt32, vst2::VstInt32, vst2::VstIntPtr, void*, float) -> vst2::VstIntPtr { return 0; };
    EXPECT_EQ(CorvalenPluginMain(refusing), nullptr);
    EXPECT_EQ(CorvalenPluginMain(nullptr), nullptr);
    vst2::AEffect* effect = CorvalenPluginMain(vst2::hostCallback);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->uniqueID, 0x61736461);
    // Closing is what frees the instance the entry created.
    effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
}

} // namespace
