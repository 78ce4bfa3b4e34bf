// Sessions saved while a factory preset was chosen, under the table of
// presets as it stood before the presets were level-matched and grouped
// (23 rows, made here from that table's values): each reopens in LV2, CLAP
// and VST3 with the settings it was saved with, to the bit, and not with
// what the preset at its place holds now.

#include "core/FactoryPresets.h"
#include "core/Parameters.h"
#include "core/StateBlob.h"
#include "formats/dpf/Base64Text.h"
#include "formats/dpf/ParameterIndex.h"
#include "hosts/clap/ClapHost.h"
#include "hosts/lv2/Lv2Host.h"
#include "hosts/vst3/Vst3Host.h"
#include "tests/formats/dpf/FormatFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace formats_test;
using Bytes = std::vector<std::uint8_t>;

constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 512;
constexpr std::size_t kFrames = 12288;

struct OldPreset {
    const char* name;
    corvalen::ShownRoom room;
};

// The table as the build before saved its sessions by.
const OldPreset kOldTable[] = {
    {"Great Hall", {75.0f, 3.699f, 30.0f, 70.0f, -36.0f, 0.0f, false}},
    {"Vocal Booth", {2.28f, 0.25f, 45.0f, 80.0f, -27.6f, -0.7f, true}},
    {"Tight Ambience", {2.73f, 0.402f, 20.0f, 100.0f, -21.8f, -1.0f, true}},
    {"Small Room", {5.38f, 0.567f, 30.0f, 85.0f, -17.0f, -1.1f, true}},
    {"Drum Room", {8.55f, 0.861f, 15.0f, 100.0f, -46.3f, -0.5f, true}},
    {"Wide Ambience", {8.21f, 0.988f, 25.0f, 90.0f, -0.8f, -0.1f, true}},
    {"Vocal Room", {13.7f, 1.14f, 50.0f, 75.0f, -35.3f, -1.2f, true}},
    {"Live Room", {18.6f, 1.52f, 25.0f, 95.0f, -8.0f, -4.1f, true}},
    {"Bright Chamber", {15.8f, 1.86f, 5.0f, 100.0f, -8.0f, -8.0f, true}},
    {"Scoring Stage", {24.5f, 1.98f, 35.0f, 80.0f, -8.0f, -3.8f, true}},
    {"Recital Hall", {25.0f, 1.85f, 20.0f, 80.0f, -3.0f, -0.4f, true}},
    {"Opera House", {35.0f, 1.75f, 40.0f, 75.0f, -3.8f, 0.0f, true}},
    {"Echo Chamber", {12.0f, 2.97f, 20.0f, 85.0f, 0.0f, -9.3f, false}},
    {"Concert Hall", {44.1f, 2.1f, 3.0f, 70.0f, -10.0f, -10.3f, true}},
    {"Large Hall", {55.0f, 3.0f, 35.0f, 70.0f, -4.0f, -1.2f, true}},
    {"Dark Hall", {60.0f, 3.46f, 70.0f, 45.0f, -11.8f, -4.8f, true}},
    {"Stone Church", {55.8f, 4.39f, 25.0f, 80.0f, -7.8f, -5.0f, true}},
    {"Concrete Tunnel", {30.0f, 5.26f, 10.0f, 100.0f, -3.8f, -2.6f, true}},
    {"Cathedral", {120.0f, 7.53f, 45.0f, 70.0f, -4.5f, 0.0f, false}},
    {"Great Cathedral", {300.0f, 10.1f, 50.0f, 65.0f, -36.0f, -0.4f, true}},
    {"Ambient Space", {157.0f, 15.7f, 35.0f, 60.0f, -17.6f, -0.3f, false}},
    {"Frozen Cavern", {275.0f, 23.2f, 10.0f, 100.0f, -4.0f, -1.6f, true}},
    {"Endless Drone", {300.0f, 44.8f, 60.0f, 40.0f, -36.0f, 0.0f, false}},
};
constexpr int kOldCount = static_cast<int>(std::size(kOldTable));

corvalen::Settings OldSettings(int p)
{
    // The first is program 0 of the design, early reflections and all.
    return p == 0 ? corvalen::DefaultSettings() : corvalen::RoomSettings(kOldTable[p].room);
}

Bytes Blob(const corvalen::Settings& live, int program, int presets)
{
    corvalen::StateImage image;
    image.scope = corvalen::StateScope::kFactory;
    image.currentProgram = program;
    image.live = live;
    Bytes blob(corvalen::kMaxStateSize);
    blob.resize(corvalen::EncodeState(image, blob.data()));
    for (int i = 0; i < 4; ++i)
        blob[20 + i] = static_cast<std::uint8_t>(presets >> (8 * i));
    corvalen::SealState(blob.data(), blob.size());
    return blob;
}

std::string Text(const Bytes& blob) { return corvalen::Base64Text(blob.data(), blob.size()); }

// The values in the order a host that restores a session's parameters one
// by one would give them, Time before Size so that the early reflections
// take the preset's own Time, as choosing it did: Size goes elsewhere first,
// since a Size already in force changes nothing. The first preset is where
// a fresh instance starts.
std::vector<Setting> History(int p)
{
    std::vector<Setting> history;
    if (p == 0)
        return history;
    const corvalen::Settings s = OldSettings(p);
    for (int i = 0; i < corvalen::kNumSettings; ++i)
        if (i != corvalen::kRoomSize && i != corvalen::kReverbTime)
            history.push_back({i, s.values[i]});
    history.push_back({corvalen::kReverbTime, s.values[corvalen::kReverbTime]});
    history.push_back({corvalen::kRoomSize, s.values[corvalen::kRoomSize] > 0.5f ? 0.0f : 1.0f});
    history.push_back({corvalen::kRoomSize, s.values[corvalen::kRoomSize]});
    return history;
}

// An instance of one format, driven as its host drives it.
struct Session {
    virtual ~Session() = default;
    virtual void Set(const Setting& s) = 0;
    virtual void Process(const Stereo& in, Stereo& out, std::size_t at) = 0;
    // The state as the host keeps it, with the blob in it replaced.
    virtual bool Reopen(Session& from, const std::string& savedBlob, const std::string& oldBlob, int program) = 0;
    Stereo Render(const Stereo& in)
    {
        Stereo out(in.frames());
        for (std::size_t at = 0; at < in.frames(); at += kBlock)
            Process(in, out, at);
        return out;
    }
};

// DPF's VST3 and CLAP state: a text of its own, the program and the blob in it.
template <typename Plugin>
bool ReopenText(Plugin& to, const Plugin& from, const std::string& savedBlob, const std::string& oldBlob, int program)
{
    const Bytes saved = from.saveState();
    std::string stream(saved.begin(), saved.end());
    const std::size_t blob = stream.find(savedBlob);
    if (blob == std::string::npos) {
        ADD_FAILURE() << "the saved state does not hold the settings in force";
        return false;
    }
    stream.replace(blob, savedBlob.size(), oldBlob);
    const std::string nul(1, '\0');
    const std::size_t number = stream.find("__dpf_program__" + nul + "0" + nul);
    if (number == std::string::npos) {
        ADD_FAILURE() << "no program 0 in the saved state";
        return false;
    }
    stream.replace(number, 18, "__dpf_program__" + nul + std::to_string(program) + nul);
    return to.loadState(Bytes(stream.begin(), stream.end()));
}

struct ClapSession : Session {
    claphost::Plugin fx{CORVALEN_CLAP_MODULE};
    ClapSession() { fx.activate(kRate, 1, kBlock); }
    void Set(const Setting& s) override { fx.setParameter(static_cast<clap_id>(corvalen::HostParameterOf(s.index)), Shown(s.index, s.normalized)); }
    void Process(const Stereo& in, Stereo& out, std::size_t at) override
    {
        fx.process(&in.left[at], &in.right[at], &out.left[at], &out.right[at], kBlock);
    }
    bool Reopen(Session& from, const std::string& saved, const std::string& old, int program) override
    {
        return ReopenText(fx, static_cast<ClapSession&>(from).fx, saved, old, program);
    }
};

struct Vst3Session : Session {
    vst3host::Plugin fx{CORVALEN_VST3_MODULE};
    Vst3Session() { fx.activate(kRate, static_cast<std::int32_t>(kBlock)); }
    void Set(const Setting& s) override { fx.setParameter(fx.parameterId(corvalen::Parameter(s.index).name), Shown(s.index, s.normalized)); }
    void Process(const Stereo& in, Stereo& out, std::size_t at) override
    {
        fx.process(&in.left[at], &in.right[at], &out.left[at], &out.right[at], static_cast<std::int32_t>(kBlock));
    }
    bool Reopen(Session& from, const std::string& saved, const std::string& old, int program) override
    {
        return ReopenText(fx, static_cast<Vst3Session&>(from).fx, saved, old, program);
    }
};

// LV2: the blob a property, the controls ports the host sets again from the
// session before it restores the state.
struct Lv2Session : Session {
    lv2host::Plugin fx{CORVALEN_LV2_BUNDLE, "Corvalen_dsp.so", lv2host::Ports{{0, 1}, {2, 3}, 4, 5, 6, corvalen::kNumHostParameters}, kRate};
    std::vector<float> controls;
    Lv2Session()
    {
        for (int i = 0; i < corvalen::kNumSettings; ++i) {
            controls.push_back(Shown(i, corvalen::Parameter(i).defaultValue));
            fx.setControl(corvalen::HostParameterOf(i), controls.back());
        }
        fx.setControl(corvalen::kBypassParameter, 1.0f); // lv2:enabled
    }
    void Set(const Setting& s) override
    {
        controls[s.index] = Shown(s.index, s.normalized);
        fx.setControl(corvalen::HostParameterOf(s.index), controls[s.index]);
        Stereo silence(kBlock), out(kBlock);
        fx.run(silence.left.data(), silence.right.data(), out.left.data(), out.right.data(), kBlock); // a port is read in a block
    }
    void Process(const Stereo& in, Stereo& out, std::size_t at) override
    {
        fx.run(&in.left[at], &in.right[at], &out.left[at], &out.right[at], kBlock);
    }
    bool Reopen(Session& from, const std::string& saved, const std::string& old, int) override
    {
        Lv2Session& source = static_cast<Lv2Session&>(from);
        std::vector<lv2host::Plugin::Property> state = source.fx.saveState();
        bool found = false;
        for (auto& property : state) {
            const std::string value(property.value.begin(), property.value.end());
            if (property.key == "urn:distrho:state" && value == saved + std::string(1, '\0')) {
                property.value.assign(old.begin(), old.end());
                property.value.push_back(0);
                found = true;
            }
        }
        if (!found) {
            ADD_FAILURE() << "the saved state does not hold the settings in force";
            return false;
        }
        for (int i = 0; i < corvalen::kNumSettings; ++i)
            fx.setControl(corvalen::HostParameterOf(i), source.controls[i]);
        return fx.restoreState(state) == 0;
    }
};

using Format = FormatCase<Session>;

const Format kFormats[] = {
    {"Lv2", [] { return std::make_unique<Lv2Session>(); }},
    {"Clap", [] { return std::make_unique<ClapSession>(); }},
    {"Vst3", [] { return std::make_unique<Vst3Session>(); }},
};

class PresetSessionTest : public ::testing::TestWithParam<Format> {};

TEST_P(PresetSessionTest, ASessionOnAPresetOfTheOldTableReopensWithItsSound)
{
    const Stereo input = TestInput(kFrames);
    for (int p = 0; p < kOldCount; ++p) {
        SCOPED_TRACE(kOldTable[p].name);
        ASSERT_EQ(corvalen::FindFactoryPreset(kOldTable[p].name), p) << "the preset keeps its place";
        const corvalen::Settings old = OldSettings(p);
        // Every preset but the first sounds otherwise now, so a state
        // that reopened on the table's row would be heard.
        if (p > 0) {
            ASSERT_NE(std::memcmp(&old, &corvalen::FactoryPresetSettings(p), sizeof old), 0);
        }

        // The session as it sounded: the old preset's values in force.
        const std::unique_ptr<Session> played = GetParam().open();
        for (const Setting& s : History(p))
            played->Set(s);
        played->Render(Stereo(kFrames * 4)); // in silence, until every change has glided to its value
        const Stereo sound = played->Render(input);

        // What the build before wrote for it: its 23 presets, this one current.
        const std::unique_ptr<Session> saved = GetParam().open();
        for (const Setting& s : History(p))
            saved->Set(s);
        saved->Render(input); // the values reach DPF's saved parameters in a block
        const std::unique_ptr<Session> reopened = GetParam().open();
        ASSERT_TRUE(reopened->Reopen(*saved, Text(Blob(old, 0, corvalen::kNumFactoryPresets)), Text(Blob(old, p, kOldCount)), p));
        const Stereo out = reopened->Render(input);
        EXPECT_EQ(out, sound) << "first difference at frame " << FirstDifference(out, sound);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PresetSessionTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

} // namespace
