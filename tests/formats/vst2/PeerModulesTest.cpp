// Our host reading modules built by others (Debian's dragonfly-reverb-vst and
// zam-plugins): if the record's layout or the calling convention were off,
// these known answers could not come out.

#include "hosts/vst2/Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Loads installed third-party modules through the host wrapper and checks the records, texts and
// audio that come back. One test compares a few modules with a table of known values, one runs an
// impulse through a single module, and one applies loose limits to whatever the directory scan
// finds. A test with none of its modules installed is skipped rather than failed, which is why the
// file lookups here take an error_code and treat an error as absence instead of throwing.
bool Exists(const std::string& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

// Opening a directory that does not exist sets the error and gives an end iterator, so it adds
// nothing to the list. Directory order is unspecified; sorting gives a stable order of modules
// from run to run.
std::vector<std::string> PeerModules()
{
    std::vector<std::string> modules;
    for (const char* dir : {"/usr/lib/vst", "/usr/lib/lxvst"}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(dir, error))
            if (entry.path().extension() == ".so")
                modules.push_back(entry.path().string());
    }
    std::sort(modules.begin(), modules.end());
    return modules;
}

// Holds the expected values as literals, so a mistake in our own header cannot appear on both
// sides of a comparison.
struct Known {
    const char* path;
    vst2::VstInt32 uniqueID;
    const char* name;
    const char* vendor;
    vst2::VstInt32 inputs, outputs, params;
    const char* firstParamName;
};

const Known kKnown[] = {
    {"/usr/lib/vst/ZamVerb-vst.so", 0x5a565242, "ZamVerb", "Damien Zammit", 2, 2, 3, "Master level"},
    {"/usr/lib/vst/ZamDelay-vst.so", 0x5a4d444c, "ZamDelay", "Damien Zammit", 1, 1, 8, "Invert"},
    {"/usr/lib/lxvst/DragonflyRoomReverb-vst.so", 0x64667232, "Dragonfly Room Reverb", "Michael Willis", 2, 2, 17,
     "Dry Level"},
};

TEST(PeerModules, KnownRecordsAndTextsReadBack)
{
    int found = 0;
    for (const Known& k : kKnown) {
        if (!Exists(k.path))
            continue;
        ++found;
        vst2::Effect fx(k.path);
        // A fatal check, because the next line dereferences the record.
        ASSERT_TRUE(fx.valid()) << k.path;
        const vst2::AEffect& e = *fx.record();
        EXPECT_EQ(e.uniqueID, k.uniqueID) << k.path;
        EXPECT_EQ(e.numInputs, k.inputs) << k.path;
        EXPECT_EQ(e.numOutputs, k.outputs) << k.path;
        EXPECT_EQ(e.numParams, k.params) << k.path;
        EXPECT_EQ(e.numPrograms, 1) << k.path;
        EXPECT_TRUE(e.flags & vst2::effFlagsCanReplacing) << k.path;
        EXPECT_EQ(fx.effectName(), k.name) << k.path;
        EXPECT_EQ(fx.vendorString(), k.vendor) << k.path;
        EXPECT_EQ(fx.paramName(0), k.firstParamName) << k.path;
        EXPECT_EQ(fx.dispatch(vst2::effGetPlugCategory), vst2::kPlugCategEffect) << k.path;
        EXPECT_EQ(fx.dispatch(vst2::effGetVstVersion), 2400) << k.path;

        // The parameter functions sit where we expect them: a value set
        // through one reads back through the other.
        fx.setParameter(1, 0.25f);
        // Compared with a small tolerance, since a module may map 0..1 to its own range and back,
        // which can cost a rounding step.
        EXPECT_FLOAT_EQ(fx.parameter(1), 0.25f) << k.path;
    }
    // The skip needs every entry of the table to be absent; with one installed, the others are
    // just passed over.
    if (!found)
        GTEST_SKIP() << "no peer modules installed (tools/deps/windows.txt lists them)";
}

// The dry level of Dragonfly's room reverb defaults to 80 %, and its reverb
// arrives later than the first frame, so frame 0 is the dry impulse scaled.
TEST(PeerModules, ProcessReplacingRunsThroughTheRecord)
{
    const char* path = "/usr/lib/lxvst/DragonflyRoomReverb-vst.so";
    if (!Exists(path))
        GTEST_SKIP() << path << " not installed";
    vst2::Effect fx(path);
    fx.setSampleRate(44100.0f);
    fx.setBlockSize(512);
    fx.resume();
    // The outputs start at 9.0, a value the scaled impulse and its reverb should not reach, so a
    // frame left unwritten can be told from silence.
    std::vector<float> inL(512), inR(512), outL(512, 9.0f), outR(512, 9.0f);
    inL[0] = inR[0] = 1.0f;
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    fx.processReplacing(inputs, outputs, 512);
    EXPECT_NEAR(outL[0], 0.8f, 1e-6f);
    EXPECT_NEAR(outR[0], 0.8f, 1e-6f);
    // The finite check is needed beside the other one: NaN compares unequal to 9.0 and would
    // otherwise count as written.
    EXPECT_TRUE(std::all_of(outL.begin(), outL.end(), [](float v) { return std::isfinite(v) && v != 9.0f; }));
    fx.suspend();
}

// Every installed peer: a sane record and terminated texts in every query.
TEST(PeerModules, EveryPeerGivesASaneRecordAndTerminatedTexts)
{
    const std::vector<std::string> modules = PeerModules();
    if (modules.empty())
        GTEST_SKIP() << "no peer modules installed";
    for (const std::string& path : modules) {
        vst2::Effect fx(path);
        ASSERT_TRUE(fx.valid()) << path;
        const vst2::AEffect& e = *fx.record();
        // No inputs is allowed, as for a module that only generates sound, but there must be an
        // output. The upper limits are loose; they are there to catch a field read from the wrong
        // offset, such as half a pointer.
        EXPECT_GE(e.numInputs, 0) << path;
        EXPECT_LE(e.numInputs, 64) << path;
        EXPECT_GE(e.numOutputs, 1) << path;
        EXPECT_LE(e.numOutputs, 64) << path;
        EXPECT_GE(e.numParams, 0) << path;
        EXPECT_LE(e.numParams, 1000) << path;
        EXPECT_NE(e.processReplacing, nullptr) << path;
        for (vst2::VstInt32 opcode : {vst2::effGetEffectName, vst2::effGetVendorString, vst2::effGetProductString}) {
            const vst2::Text t = fx.text(opcode);
            EXPECT_TRUE(t.terminated) << path << " opcode " << opcode;
            // The three identity texts must say something, while the parameter names below need
            // only be terminated.
            EXPECT_FALSE(t.text.empty()) << path << " opcode " << opcode;
        }
        for (vst2::VstInt32 i = 0; i < e.numParams; ++i)
            EXPECT_TRUE(fx.text(vst2::effGetParamName, i).terminated) << path << " parameter " << i;
    }
}

} // namespace
