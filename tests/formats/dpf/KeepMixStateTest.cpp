// The mix lock through the LV2, CLAP and VST3 wrappers as our hosts of each
// drive them: saved with the session under a key of its own, the blob's
// bytes the same with it on or off, and restored in a new instance; there,
// a host's program change (VST3's program parameter) keeps Dry and Wet.

#include "core/FactoryPresets.h"
#include "core/Parameters.h"
#include "core/PluginCore.h"
#include "formats/dpf/ParameterIndex.h"
#include "formats/dpf/StateText.h"
#include "hosts/clap/ClapHost.h"
#include "hosts/lv2/Lv2Host.h"
#include "hosts/vst3/Vst3Host.h"
#include "tests/formats/dpf/FormatFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace formats_test;
using Bytes = std::vector<std::uint8_t>;

constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 256;
const std::string kNul(1, '\0');

// A mix of the session's own, away from every preset's.
constexpr float kDryDb = -4.0f;
constexpr float kWetDb = -30.0f;

// The value of a key in DPF's VST3 and CLAP state text; "" where it has none.
std::string TextValue(const Bytes& state, const std::string& key)
{
    const std::string text(state.begin(), state.end());
    const std::size_t at = text.find(kNul + key + kNul);
    if (at == std::string::npos)
        return "";
    const std::size_t begin = at + key.size() + 2;
    return text.substr(begin, text.find('\0', begin) - begin);
}

Bytes WithTextValue(const Bytes& state, const std::string& key, const std::string& value)
{
    std::string text(state.begin(), state.end());
    const std::string old = kNul + key + kNul + TextValue(state, key) + kNul;
    const std::size_t at = text.find(old);
    EXPECT_NE(at, std::string::npos) << key;
    if (at != std::string::npos)
        text.replace(at, old.size(), kNul + key + kNul + value + kNul);
    return Bytes(text.begin(), text.end());
}

// An instance of one format as its host drives it. A state is what the
// host keeps, the lock and the blob read out of it.
struct Session {
    virtual ~Session() = default;
    virtual void Set(int setting, float shown) = 0;
    virtual void Block() = 0;
    virtual Bytes Save() = 0;
    virtual bool Load(const Bytes& state) = 0;
    virtual std::string Value(const Bytes& state, const char* key) const = 0;
    virtual Bytes WithValue(const Bytes& state, const char* key, const std::string& value) const = 0;
};

template <typename Plugin>
struct TextSession : Session {
    std::unique_ptr<Plugin> fx;
    Bytes Save() override { return fx->saveState(); }
    bool Load(const Bytes& state) override { return fx->loadState(state); }
    std::string Value(const Bytes& state, const char* key) const override { return TextValue(state, key); }
    Bytes WithValue(const Bytes& state, const char* key, const std::string& value) const override
    {
        return WithTextValue(state, key, value);
    }
    void Block() override
    {
        Stereo in(kBlock), out(kBlock);
        fx->process(in.left.data(), in.right.data(), out.left.data(), out.right.data(), kBlock);
    }
};

struct ClapSession : TextSession<claphost::Plugin> {
    ClapSession()
    {
        fx = std::make_unique<claphost::Plugin>(CORVALEN_CLAP_MODULE);
        fx->activate(kRate, 1, kBlock);
    }
    void Set(int setting, float shown) override { fx->setParameter(static_cast<clap_id>(corvalen::HostParameterOf(setting)), shown); }
};

struct Vst3Session : TextSession<vst3host::Plugin> {
    Vst3Session()
    {
        fx = std::make_unique<vst3host::Plugin>(CORVALEN_VST3_MODULE);
        fx->activate(kRate, static_cast<std::int32_t>(kBlock));
    }
    void Set(int setting, float shown) override { fx->setParameter(fx->parameterId(corvalen::Parameter(setting).name), shown); }
    double Get(int setting) const { return fx->parameter(fx->parameterId(corvalen::Parameter(setting).name)); }
};

// LV2's state is one property a key, a string with its terminator; the
// controls are the host's ports. The properties are laid out one after
// another here, key, type and value each ended by a zero byte.
struct Lv2Session : Session {
    lv2host::Plugin fx{CORVALEN_LV2_BUNDLE, "Corvalen_dsp.so", lv2host::Ports{{0, 1}, {2, 3}, 4, 5, 6, corvalen::kNumHostParameters}, kRate};
    Lv2Session()
    {
        for (int i = 0; i < corvalen::kNumSettings; ++i)
            fx.setControl(corvalen::HostParameterOf(i), static_cast<float>(corvalen::DefaultShown(i)));
        fx.setControl(corvalen::kBypassParameter, 1.0f); // lv2:enabled
    }
    void Set(int setting, float shown) override { fx.setControl(corvalen::HostParameterOf(setting), shown); }
    void Block() override
    {
        Stereo in(kBlock), out(kBlock);
        fx.run(in.left.data(), in.right.data(), out.left.data(), out.right.data(), kBlock);
    }
    static Bytes Flat(const std::vector<lv2host::Plugin::Property>& properties)
    {
        Bytes flat;
        for (const auto& p : properties) {
            flat.insert(flat.end(), p.key.begin(), p.key.end());
            flat.push_back(0);
            flat.insert(flat.end(), p.type.begin(), p.type.end());
            flat.push_back(0);
            flat.insert(flat.end(), p.value.begin(), p.value.end()); // the terminator with it
        }
        return flat;
    }
    static std::vector<lv2host::Plugin::Property> Properties(const Bytes& flat)
    {
        std::vector<lv2host::Plugin::Property> properties;
        const std::string text(flat.begin(), flat.end());
        for (std::size_t at = 0; at < text.size();) {
            lv2host::Plugin::Property p;
            std::size_t end = text.find('\0', at);
            p.key = text.substr(at, end - at);
            at = end + 1;
            end = text.find('\0', at);
            p.type = text.substr(at, end - at);
            at = end + 1;
            end = text.find('\0', at);
            p.value.assign(flat.begin() + static_cast<std::ptrdiff_t>(at), flat.begin() + static_cast<std::ptrdiff_t>(end + 1));
            at = end + 1;
            properties.push_back(p);
        }
        return properties;
    }
    Bytes Save() override { return Flat(fx.saveState()); }
    bool Load(const Bytes& state) override { return fx.restoreState(Properties(state)) == 0; }
    std::string Value(const Bytes& state, const char* key) const override
    {
        for (const auto& p : Properties(state))
            if (p.key == std::string("urn:distrho:") + key)
                return std::string(p.value.begin(), p.value.end() - 1);
        return "";
    }
    Bytes WithValue(const Bytes& state, const char* key, const std::string& value) const override
    {
        std::vector<lv2host::Plugin::Property> properties = Properties(state);
        bool found = false;
        for (auto& p : properties)
            if (p.key == std::string("urn:distrho:") + key) {
                p.value.assign(value.begin(), value.end());
                p.value.push_back(0);
                found = true;
            }
        EXPECT_TRUE(found) << key;
        return Flat(properties);
    }
};

using Format = FormatCase<Session>;

const Format kFormats[] = {
    {"Lv2", [] { return std::make_unique<Lv2Session>(); }},
    {"Clap", [] { return std::make_unique<ClapSession>(); }},
    {"Vst3", [] { return std::make_unique<Vst3Session>(); }},
};

class KeepMixStateTest : public ::testing::TestWithParam<Format> {};

// A session that had the lock on (a host restored it so) saves it under its
// key, beside a blob of the same bytes as with the lock off; a new instance
// given that state saves it again as it was, the lock on. Off, the key reads
// "0", as a fresh instance's.
TEST_P(KeepMixStateTest, TheLockIsSavedBesideAnUnchangedBlobAndRestored)
{
    using corvalen::dpf::kKeepMixKey;
    using corvalen::dpf::kStateKey;
    const std::unique_ptr<Session> session = GetParam().open();
    session->Set(corvalen::kReverbTime, 2.5f);
    session->Set(corvalen::kDryLevel, kDryDb);
    session->Set(corvalen::kWetLevel, kWetDb);
    session->Block(); // the values reach DPF's saved parameters in a block
    const Bytes off = session->Save();
    EXPECT_EQ(session->Value(off, kKeepMixKey), "0");
    EXPECT_EQ(session->Value(GetParam().open()->Save(), kKeepMixKey), "0") << "off in a fresh instance";

    ASSERT_TRUE(session->Load(session->WithValue(off, kKeepMixKey, "1")));
    session->Block();
    const Bytes on = session->Save();
    EXPECT_EQ(session->Value(on, kKeepMixKey), "1");
    EXPECT_EQ(session->Value(on, kStateKey), session->Value(off, kStateKey)) << "the blob's bytes";
    EXPECT_EQ(on, session->WithValue(off, kKeepMixKey, "1")) << "nothing else in the state moved";

    const std::unique_ptr<Session> reopened = GetParam().open();
    ASSERT_TRUE(reopened->Load(on));
    reopened->Block();
    EXPECT_EQ(reopened->Save(), on);

    // Turned off again by a state, as a host's undo or an older preset of
    // its own brings it.
    ASSERT_TRUE(reopened->Load(off));
    reopened->Block();
    EXPECT_EQ(reopened->Save(), off);
}

INSTANTIATE_TEST_SUITE_P(Formats, KeepMixStateTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

// VST3's program parameter reaches DPF's program change: with the lock
// restored on, the program's room comes with the session's Dry and Wet, to
// the bit as the core gives them; off, the program's own.
TEST(KeepMixProgramChange, Vst3KeepsDryAndWetWhileTheLockIsOn)
{
    constexpr int kProgram = 3;
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "locked" : "off");
        Vst3Session saving;
        saving.Set(corvalen::kDryLevel, kDryDb);
        saving.Set(corvalen::kWetLevel, kWetDb);
        saving.Block();
        Vst3Session session;
        ASSERT_TRUE(session.Load(saving.WithValue(saving.Save(), corvalen::dpf::kKeepMixKey, on ? "1" : "0")));
        session.Block();
        session.fx->setParameter(session.fx->parameterId("Current Program"), kProgram);
        session.Block();
        session.Block(); // the program's values reach the controller a block later

        corvalen::PluginCore core(static_cast<std::int32_t>(kRate), corvalen::Motion::kSmooth, corvalen::PluginCore::Programs::kFactoryPresets);
        core.SetParameter(corvalen::kDryLevel, static_cast<float>(corvalen::NormalizedValue(corvalen::kDryLevel, kDryDb)));
        core.SetParameter(corvalen::kWetLevel, static_cast<float>(corvalen::NormalizedValue(corvalen::kWetLevel, kWetDb)));
        core.KeepMix(on);
        core.SetProgram(kProgram);
        for (int i = 0; i < corvalen::kNumSettings; ++i) {
            SCOPED_TRACE(corvalen::Parameter(i).name);
            EXPECT_FLOAT_EQ(static_cast<float>(session.Get(i)), Shown(i, core.GetParameter(i)));
        }
        EXPECT_FLOAT_EQ(static_cast<float>(session.Get(corvalen::kDryLevel)),
                        on ? kDryDb : Shown(corvalen::kDryLevel, corvalen::FactoryPresetSettings(kProgram).values[corvalen::kDryLevel]));
    }
}

} // namespace
