// What a host sees of the built module, loaded by path through its exported
// entry with our own small host.

#include "engine/Corvalen.h"
#include "hosts/vst2/Host.h"
#include "tests/common/Program.h"
#include "tests/common/Stereo.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using corvalen::test::FirstDifference;
using corvalen::test::kProgramValues;
using corvalen::test::Stereo;
// Checks a built module against fixed answers and against the engine called directly. Render
// drives an effect through processReplacing, while EngineResponse feeds the same input to a
// freshly built engine, and the tests want the two equal, not merely close. Texts, parameters and
// programs are changed through the host wrapper and read back, so the order of calls matters: a
// rename acts on the current program, and a new sample rate is followed by resume before anything
// is rendered.
constexpr int kFrames = 4096;

// The two levels differ in size and sign, so a module that swapped or merged the channels would
// not match the engine.
Stereo ImpulseInput() { return corvalen::test::Impulse(kFrames, 1.0f, -0.5f); }

using vst2::Effect;
using vst2::VstInt32;

const char* const kModule = CORVALEN_MODULE_PATH;
// Through the record, in uneven blocks as a host with a varying period would.
Stereo Render(Effect& fx, Stereo in)
{
    // The sizes add up to 915, so 4096 frames take four full rounds (3660), then 1, 5, 64 and 333,
    // and a last block cut from 512 to 33 by the min. State lost between two calls would show at
    // these uneven joins.
    const int blocks[] = {1, 5, 64, 333, 512};
    Stereo out(kFrames);
    for (int done = 0, k = 0; done < kFrames; ++k) {
        const int n = std::min(blocks[k % 5], kFrames - done);
        float* inputs[2] = {in.left.data() + done, in.right.data() + done};
        float* outputs[2] = {out.left.data() + done, out.right.data() + done};
        fx.processReplacing(inputs, outputs, n);
        done += n;
    }
    return out;
}

// The engine on its own, built for the rate and given program 0 once.
Stereo EngineResponse(std::int32_t rate, Stereo in)
{
    corvalen::Corvalen engine(rate);
    for (int i = 0; i < 8; ++i)
        engine.SetParameterValue(i, kProgramValues[i]);
    Stereo out(kFrames);
    // One call covers the frames that Render splits into 25, so a match also shows that block
    // sizes do not change the sound.
    engine.PerformDSPLoop(in.left.data(), in.right.data(), out.left.data(), out.right.data(), kFrames);
    return out;
}

// GoogleTest builds a new fixture for each test, so fx starts in program 0 and no change carries
// over to the next test.
class ModuleTest : public ::testing::Test {
protected:
    Effect fx{kModule};
};

TEST(ModuleEntry, HostAnsweringVersionZeroGetsNull)
{
    // A lambda without captures converts to the plain function pointer a host callback must be.
    // Static variables can be used in it without a capture, and the test reads them after the
    // call.
    static std::vector<VstInt32> asked;
    static bool effectWasNull = true;
    asked.clear();
    auto silentHost = [](vst2::AEffect* effect, VstInt32 opcode, VstInt32, vst2::VstIntPtr, void*, float) -> vst2::VstIntPtr {
        asked.push_back(opcode);
        effectWasNull = effectWasNull && effect == nullptr;
        return 0;
    };
    Effect fx(kModule, silentHost);
    EXPECT_EQ(fx.record(), nullptr);
    // Exactly one entry is expected: after the answer 0 the module must give up without asking the
    // host anything more.
    EXPECT_EQ(asked, std::vector<VstInt32>{vst2::audioMasterVersion});
    EXPECT_TRUE(effectWasNull);
}

TEST(ModuleEntry, BothExportedNamesGiveAWorkingEffect)
{
    void* handle = dlopen(kModule, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    for (const char* name : {"main", "VSTPluginMain"}) {
        auto entry = reinterpret_cast<vst2::EntryProc>(dlsym(handle, name));
        ASSERT_NE(entry, nullptr) << name;
        // fx ends with the loop body, so both effects are gone before dlclose, which may unmap the
        // code they run.
        Effect fx(entry);
        ASSERT_TRUE(fx.valid()) << name;
        EXPECT_EQ(fx.effectName(), "Corvalen VST") << name;
    }
    dlclose(handle);
}

TEST(ModuleEntry, InstancesAreIndependent)
{
    // Both effects come from one module file, so a bank or parameter set kept in a global would
    // show a's changes in b.
    Effect a(kModule), b(kModule);
    a.setParameter(0, 0.25f);
    a.setProgram(3);
    a.setProgramName("mine");
    EXPECT_EQ(b.parameter(0), 0.5f);
    EXPECT_EQ(b.program(), 0);
    EXPECT_EQ(b.programName(), "--- 1");
}

TEST_F(ModuleTest, RecordCarriesTheInstanceIdentity)
{
    const vst2::AEffect& e = *fx.record();
    EXPECT_EQ(e.magic, vst2::kEffectMagic);
    EXPECT_EQ(e.numPrograms, 16);
    EXPECT_EQ(e.numParams, 8);
    EXPECT_EQ(e.numInputs, 2);
    EXPECT_EQ(e.numOutputs, 2);
    EXPECT_EQ(e.uniqueID, 0x61736461);
    EXPECT_EQ(e.version, 1);
    EXPECT_EQ(e.initialDelay, 0);
    // Compared as a whole rather than by mask, so an extra flag fails as well as a missing one.
    EXPECT_EQ(e.flags, vst2::effFlagsCanReplacing | vst2::effFlagsCanMono | vst2::effFlagsProgramChunks);
    EXPECT_NE(e.processReplacing, nullptr);
    EXPECT_EQ(e.processDoubleReplacing, nullptr);
}

TEST_F(ModuleTest, IdentityTextsAndAnswers)
{
    struct TextCase {
        VstInt32 opcode;
        const char* text;
    };
    for (const TextCase& c : {TextCase{vst2::effGetEffectName, "Corvalen VST"},
                              TextCase{vst2::effGetProductString, "Corvalen VST v0.1"},
                              TextCase{vst2::effGetVendorString, "Varnhold"}}) {
        const vst2::Text t = fx.text(c.opcode);
        EXPECT_EQ(t.text, c.text) << c.opcode;
        // The count includes the terminator: the 12 characters of the effect name make 13 bytes
        // written.
        EXPECT_EQ(t.written, static_cast<int>(std::strlen(c.text)) + 1) << c.opcode;
        EXPECT_EQ(t.result, 1) << c.opcode;
    }

    struct Answer {
        VstInt32 opcode;
        VstInt32 index;
        vst2::VstIntPtr expected;
    };
    // Opcodes 1000 and -1 stand for ones the module does not know, which must answer 0 just as the
    // editor and event requests do.
    for (const Answer& a : {Answer{vst2::effGetVendorVersion, 0, 8008}, Answer{vst2::effGetPlugCategory, 0, 1},
                            Answer{vst2::effGetVstVersion, 0, 2300}, Answer{vst2::effGetTailSize, 0, 0},
                            Answer{vst2::effSetBypass, 0, 0}, Answer{vst2::effEditOpen, 0, 0},
                            Answer{vst2::effEditClose, 0, 0}, Answer{vst2::effEditIdle, 0, 0},
                            Answer{vst2::effProcessEvents, 0, 0}, Answer{vst2::effStartProcess, 0, 0},
                            Answer{vst2::effVendorSpecific, 0, 0}, Answer{1000, 0, 0}, Answer{-1, 0, 0}}) {
        EXPECT_EQ(fx.dispatch(a.opcode, a.index, 1), a.expected) << "opcode " << a.opcode;
    }
    // Queries that hand the plug-in a buffer or a pointer to fill.
    void* pointer = nullptr;
    EXPECT_EQ(fx.dispatch(vst2::effEditGetRect, 0, 0, &pointer), 0);
    EXPECT_EQ(pointer, nullptr);
    char properties[512] = {};
    for (VstInt32 opcode : {vst2::effGetParameterProperties, vst2::effGetInputProperties, vst2::effGetOutputProperties,
                            vst2::effString2Parameter})
        EXPECT_EQ(fx.dispatch(opcode, 0, 0, properties), 0) << "opcode " << opcode;

    for (const char* query : {"receiveVstEvents", "bypass", "plugAsChannelInsert", "2in2out", ""}) {
        std::string copy = query;
        EXPECT_EQ(fx.dispatch(vst2::effCanDo, 0, 0, copy.data()), 0) << query;
    }
    // The range runs one past both ends: -1 and 8 are expected to answer 1 as well, so the answer
    // does not depend on a valid index.
    for (VstInt32 i = -1; i <= 8; ++i)
        EXPECT_EQ(fx.dispatch(vst2::effCanBeAutomated, i), 1) << i;
}

TEST_F(ModuleTest, ParameterTextsOfProgramZero)
{
    struct Row {
        const char* name;
        const char* label;
        const char* display;
    };
    const Row rows[8] = {{"Size", "meters", "75.000"}, {"Time", "seconds", "3.699"}, {"Damp", "%", "30.000"},
                         {"Input BW", "%", "70.000"}, {"Dry", "dB", "-9.000"},     {"Wet", "dB", "-18.000"},
                         {"Early", "dB", "-36.000"},  {"Tail", "dB", "0.000"}};
    for (VstInt32 i = 0; i < 8; ++i) {
        EXPECT_EQ(fx.paramName(i), rows[i].name) << i;
        EXPECT_EQ(fx.paramLabel(i), rows[i].label) << i;
        EXPECT_EQ(fx.paramDisplay(i), rows[i].display) << i;
        EXPECT_EQ(fx.parameter(i), kProgramValues[i]) << i;
    }
}

TEST_F(ModuleTest, OutOfRangeIndicesGetNeutralAnswers)
{
    // Index 8 is the first past the end; INT_MIN and INT_MAX catch index arithmetic that
    // overflows.
    for (VstInt32 index : {-1, 8, 9, 1000, INT_MIN, INT_MAX}) {
        EXPECT_EQ(fx.paramName(index), "error") << index;
        EXPECT_EQ(fx.paramLabel(index), "error") << index;
        EXPECT_EQ(fx.paramDisplay(index), "0.000") << index;
        EXPECT_EQ(fx.parameter(index), 0.0f) << index;
        fx.setParameter(index, 0.123f);
    }
    // The sets of 0.123 must have been dropped, not clamped to the nearest valid index, which
    // would alter parameter 0 or 7.
    for (VstInt32 i = 0; i < 8; ++i)
        EXPECT_EQ(fx.parameter(i), kProgramValues[i]) << "sets out of range reached " << i;
}

// Limits are the host's buffer sizes less the terminator.
TEST_F(ModuleTest, EveryTextStaysWithinItsBound)
{
    // The byte count includes the terminator and the text does not, so a limit of 24 allows 25
    // bytes written.
    auto expectWithin = [](const vst2::Text& t, int limit, const std::string& what) {
        EXPECT_TRUE(t.terminated) << what;
        EXPECT_LE(t.written, limit + 1) << what << " wrote " << t.written << " bytes";
        EXPECT_LE(static_cast<int>(t.text.size()), limit) << what;
    };
    // Printed in full with three decimals, 1e30 would need 35 characters, so large values overrun
    // a small buffer unless the value or the text is limited.
    const float extremes[] = {0.0f, 1e-7f, 0.5f, 1.0f, 2.0f, 1e30f, -1e30f, std::numeric_limits<float>::infinity()};
    for (float value : extremes) {
        for (VstInt32 i = -1; i <= 8; ++i) {
            fx.setParameter(i, value);
            const std::string what = "parameter " + std::to_string(i) + " at " + std::to_string(value);
            expectWithin(fx.text(vst2::effGetParamName, i), vst2::kVstMaxParamStrLen, what + " name");
            expectWithin(fx.text(vst2::effGetParamLabel, i), vst2::kVstMaxParamStrLen, what + " label");
            expectWithin(fx.text(vst2::effGetParamDisplay, i), vst2::kVstMaxParamStrLen, what + " display");
        }
    }
    expectWithin(fx.text(vst2::effGetEffectName), vst2::kVstMaxEffectNameLen, "effect name");
    expectWithin(fx.text(vst2::effGetVendorString), vst2::kVstMaxVendorStrLen, "vendor");
    expectWithin(fx.text(vst2::effGetProductString), vst2::kVstMaxProductStrLen, "product");
    const std::string longName(200, 'x');
    // Programs 0 to 8 show one digit and 9 to 15 two, so going through all 16 covers both lengths
    // of the added number.
    for (VstInt32 p = 0; p < 16; ++p) {
        fx.setProgram(p);
        fx.setProgramName(longName);
        expectWithin(fx.text(vst2::effGetProgramName), vst2::kVstMaxProgNameLen, "program " + std::to_string(p));
    }
}

TEST_F(ModuleTest, ProgramChangesAndNames)
{
    EXPECT_EQ(fx.program(), 0);
    EXPECT_EQ(fx.programName(), "--- 1");

    fx.setProgram(5);
    EXPECT_EQ(fx.program(), 5);
    EXPECT_EQ(fx.programName(), "--- 6");
    // The number shown is the index plus one and is no part of the name given, so program 5 reads
    // back as "Cathedral 6".
    fx.setProgramName("Cathedral");
    EXPECT_EQ(fx.programName(), "Cathedral 6");

    fx.setProgram(2);
    EXPECT_EQ(fx.programName(), "--- 3");
    fx.setProgram(5);
    EXPECT_EQ(fx.programName(), "Cathedral 6");

    fx.setParameter(0, 0.9f);
    // Selecting the current program again is not a shortcut: it loads the stored values, so 0.9
    // gives way to 0.5.
    fx.setProgram(5);
    EXPECT_EQ(fx.parameter(0), 0.5f) << "the same program again restores its values";
    fx.setProgram(2);
    fx.setProgram(5);
    EXPECT_EQ(fx.parameter(0), 0.5f) << "a parameter change is not written to the bank";
}

TEST_F(ModuleTest, IgnoredProgramIndicesChangeNothing)
{
    // Parameter 0 is moved off its stored value first, so an ignored index that still reloaded
    // program 7 would show as a change from 0.9.
    fx.setProgram(7);
    fx.setParameter(0, 0.9f);
    for (VstInt32 p : {16, -1, 17, 1000, INT_MIN, INT_MAX}) {
        fx.setProgram(p);
        EXPECT_EQ(fx.program(), 7) << p;
        EXPECT_EQ(fx.programName(), "--- 8") << p;
        EXPECT_EQ(fx.parameter(0), 0.9f) << "program " << p << " reached the engine";
    }
}

// The stored name is cut to 24 characters; the composed "name number" gives
// way on the name's side so the program number always shows in full.
TEST_F(ModuleTest, ProgramNamesAreCutKeepingTheNumber)
{
    struct Case {
        VstInt32 program;
        std::string stored;
        std::string shown;
    };
    // With a two-digit number, the separator and number take 3 of the 24 characters and leave 21
    // for the name; with one digit they leave 22. An empty name keeps the separator.
    const Case cases[] = {
        {0, "", " 1"},
        {0, "Hall", "Hall 1"},
        {0, "Twenty-two characters.", "Twenty-two characters. 1"},  // exactly 24 shown
        {0, "Twenty-three characters", "Twenty-three character 1"}, // one too many
        {9, "Twenty-one characters", "Twenty-one characters 10"},
        {9, "Twenty-two characters.", "Twenty-two characters 10"},
        {15, "Exactly twenty-four char", "Exactly twenty-four c 16"},
        {15, "A name of thirty characters...", "A name of thirty char 16"},
    };
    for (const Case& c : cases) {
        fx.setProgram(c.program);
        fx.setProgramName(c.stored);
        EXPECT_EQ(fx.programName(), c.shown) << "'" << c.stored << "' in program " << c.program;
    }
}

TEST_F(ModuleTest, AccumulatingProcessLeavesOutputsReplacingOverwrites)
{
    Stereo in = ImpulseInput(), out(kFrames);
    // Neither fill is zero and the two differ, so clearing the outputs or adding to them would be
    // seen.
    std::fill(out.left.begin(), out.left.end(), 0.75f);
    std::fill(out.right.begin(), out.right.end(), -0.25f);
    const Stereo before = out;
    float* inputs[2] = {in.left.data(), in.right.data()};
    float* outputs[2] = {out.left.data(), out.right.data()};
    fx.process(inputs, outputs, kFrames);
    EXPECT_EQ(out, before) << "first difference at frame " << FirstDifference(out, before);
    // Whatever the outputs held, they now hold the engine's response alone.
    fx.processReplacing(inputs, outputs, kFrames);
    // The reference engine is fresh, so process must not have fed the impulse to the module's
    // engine either: its tail would sound in this pass. 44100 is the rate expected before a host
    // sets one.
    const Stereo expected = EngineResponse(44100, in);
    EXPECT_EQ(out, expected) << "first difference at frame " << FirstDifference(out, expected);
}

TEST_F(ModuleTest, ImpulseIsTheEngineResponseAt44100)
{
    fx.resume();
    const Stereo out = Render(fx, ImpulseInput());
    const Stereo expected = EngineResponse(44100, ImpulseInput());
    // The first samples carry the dry path and the first reflections.
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(out.left[i], expected.left[i]) << i;
        ASSERT_EQ(out.right[i], expected.right[i]) << i;
    }
    EXPECT_EQ(out, expected) << "first difference at frame " << FirstDifference(out, expected);
    // Guards the test itself: if both rates gave the same samples, the match above would say
    // nothing about the rate used.
    EXPECT_NE(out, EngineResponse(48000, ImpulseInput())) << "the comparison cannot tell rates apart";
}

// The host's rate, truncated, is what the engine is built for; rates no engine
// should run at keep the one running.
TEST(ModuleRate, ResumeBuildsTheEngineForTheHostRate)
{
    struct Case {
        std::vector<float> rates; // each set and resumed in turn; empty: resume without a rate
        std::int32_t engineRate;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Unusable rates come after 48000, not alone, so falling back to 44100 would not pass for
    // keeping the running engine. The bounds are tried from both sides: 7999.9 is refused and 8000
    // taken, 384000.5 is taken as 384000 and 384001 refused. NaN and the infinities must be caught
    // before the conversion to an integer, which C++ leaves undefined for them.
    const Case cases[] = {
        {{}, 44100},
        {{48000.0f}, 48000},
        {{44100.9f}, 44100},
        {{96000.0f, 22050.0f}, 22050},
        {{48000.0f, 44100.0f}, 44100},
        {{48000.0f, nan}, 48000},
        {{48000.0f, inf}, 48000},
        {{48000.0f, -inf}, 48000},
        {{48000.0f, 7999.9f}, 48000},
        {{48000.0f, 384001.0f}, 48000},
        {{48000.0f, 0.0f}, 48000},
        {{8000.0f}, 8000},
        {{384000.5f}, 384000},
    };
    for (const Case& c : cases) {
        Effect fx(kModule);
        fx.resume();
        for (float rate : c.rates) {
            fx.setSampleRate(rate);
            fx.resume();
        }
        std::string what;
        for (float rate : c.rates)
            what += std::to_string(rate) + " ";
        const Stereo out = Render(fx, ImpulseInput()), expected = EngineResponse(c.engineRate, ImpulseInput());
        EXPECT_EQ(out, expected) << what << ", first difference at frame " << FirstDifference(out, expected);
    }
}

TEST_F(ModuleTest, ResumeKeepsParametersAndStartsFromSilence)
{
    fx.setParameter(2, 1.7f); // read back clamped, as the rebuilt engine must take it
    fx.setParameter(5, 0.25f);
    float before[8];
    for (int i = 0; i < 8; ++i)
        before[i] = fx.parameter(i);
    // 48000 differs from the rate in use, so resume has to build a new engine and hand the eight
    // values over to it.
    fx.setSampleRate(48000.0f);
    fx.resume();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(fx.parameter(i), before[i]) << i;

    Render(fx, ImpulseInput());
    const Stereo silence(kFrames);
    EXPECT_NE(Render(fx, silence), silence) << "a tail should still ring without a resume";
    // The silent render has used up part of the tail, so the impulse goes in again. The rate is
    // unchanged this time, so a resume that acted on rate changes alone would leave the tail
    // ringing.
    Render(fx, ImpulseInput());
    fx.suspend();
    fx.resume();
    const Stereo resumed = Render(fx, silence);
    EXPECT_EQ(resumed, silence) << "first difference at frame " << FirstDifference(resumed, silence);
}

} // namespace
