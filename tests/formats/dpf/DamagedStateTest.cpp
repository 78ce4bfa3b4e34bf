// A damaged state is refused whole, in CLAP, VST3 and LV2, and leaves the
// instance exactly as it was. Each case damages a real state (cut at every
// length, a byte flipped in each of its strings, a part missing, too long)
// and hands it to an instance through our host of its format; a twin with
// the same history never sees it. After each refusal the two must hold the
// same parameters, save the same state (program, blob and DPF's texts) and
// play the same samples, in lockstep, so that nothing the damaged state
// reached (a program, some values, a reset) goes unseen. States these
// modules write still load, as before.

#include "hosts/clap/ClapHost.h"
#include "hosts/lv2/Lv2Host.h"
#include "hosts/vst3/Vst3Host.h"
#include "tests/formats/dpf/FormatFixture.h"

#include "core/FactoryPresets.h"
#include "formats/dpf/ParameterIndex.h"
#include "formats/dpf/StateText.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace formats_test;
using Bytes = std::vector<std::uint8_t>;
using corvalen::test::Noise;

constexpr double kRate = 44100.0;
constexpr std::uint32_t kBlock = 1024;

// Size 120 m and Time 2.5 s, Time first: the early reflections keep the
// decay of the Time before, which a program or a preset would replace.
const std::vector<std::pair<int, double>> kHistory = {{corvalen::kReverbTime, 2.5}, {corvalen::kRoomSize, 120.0}, {corvalen::kWetLevel, -3.0}};

struct ClapFormat {
    using Plugin = claphost::Plugin;
    static constexpr const char* kName = "CLAP";
    static std::unique_ptr<Plugin> Make()
    {
        auto fx = std::make_unique<Plugin>(CORVALEN_CLAP_MODULE);
        Activate(*fx);
        return fx;
    }
    static void Activate(Plugin& fx) { fx.activate(kRate, 1, kBlock); }
    static void Set(Plugin& fx, int index, double shown) { fx.setParameter(static_cast<clap_id>(corvalen::HostParameterOf(index)), shown); }
    static std::vector<double> Parameters(const Plugin& fx)
    {
        std::vector<double> values;
        for (std::uint32_t i = 0; i < fx.parameterCount(); ++i)
            values.push_back(fx.parameter(fx.parameterInfo(i).id));
        return values;
    }
    static void Process(Plugin& fx, const Stereo& in, Stereo& out)
    {
        fx.process(in.left.data(), in.right.data(), out.left.data(), out.right.data(), kBlock);
    }
};

struct Vst3Format {
    using Plugin = vst3host::Plugin;
    static constexpr const char* kName = "VST3";
    static std::unique_ptr<Plugin> Make()
    {
        auto fx = std::make_unique<Plugin>(CORVALEN_VST3_MODULE);
        Activate(*fx);
        return fx;
    }
    static void Activate(Plugin& fx) { fx.activate(kRate, static_cast<std::int32_t>(kBlock)); }
    static void Set(Plugin& fx, int index, double shown) { fx.setParameter(fx.parameterId(corvalen::Parameter(index).name), shown); }
    // The controller's values, the program among them: what the host shows.
    static std::vector<double> Parameters(const Plugin& fx)
    {
        std::vector<double> values;
        for (const vst3host::ParameterInfo& info : fx.parameters())
            values.push_back(fx.parameter(info.id));
        return values;
    }
    static void Process(Plugin& fx, const Stereo& in, Stereo& out)
    {
        fx.process(in.left.data(), in.right.data(), out.left.data(), out.right.data(), static_cast<std::int32_t>(kBlock));
    }
};

// DPF's state text (StateText.h) cut into its strings, each named by its
// part of the state.
struct Field {
    std::size_t at, size;
    std::string name;
};

std::vector<Field> Fields(const Bytes& text)
{
    std::vector<Field> fields;
    std::string key;
    bool isValue = false;
    for (std::size_t at = 0; at < text.size() && text[at] != 0xFE;) {
        std::size_t end = at;
        while (end < text.size() && text[end] != 0)
            ++end;
        const std::string string(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(end));
        if (string.rfind("__dpf_", 0) == 0 && string != "__dpf_program__") {
            fields.push_back({at, end - at, string});
            isValue = false;
        } else {
            fields.push_back({at, end - at, isValue ? key + " value" : "key " + string});
            if (!isValue)
                key = string;
            isValue = !isValue;
        }
        at = end + 1;
    }
    return fields;
}

struct Case {
    std::string name;
    Bytes bytes;
};

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

const std::string kNul(1, '\0');

// Where the value of a key (a whole string: the first, or one after a zero
// byte) lies.
std::pair<std::size_t, std::size_t> ValueOf(const std::string& text, const std::string& key)
{
    std::size_t value = text.rfind(key + kNul, 0) == 0 ? key.size() + 1 : text.find(kNul + key + kNul);
    EXPECT_NE(value, std::string::npos) << key;
    if (value == std::string::npos)
        return {text.size(), 0};
    if (value != key.size() + 1)
        value += key.size() + 2;
    return {value, text.find(kNul, value) - value};
}

// The text with the value of a key replaced.
Bytes WithValue(const Bytes& bytes, const std::string& key, const std::string& value)
{
    std::string text(bytes.begin(), bytes.end());
    const auto [at, size] = ValueOf(text, key);
    text.replace(at, size, value);
    return Text(text);
}

// The text with a string inserted before the one that begins at `before`.
Bytes Inserted(const Bytes& bytes, const std::string& before, const std::string& strings)
{
    std::string text(bytes.begin(), bytes.end());
    const std::size_t at = text.find(before);
    EXPECT_NE(at, std::string::npos) << before;
    text.insert(at, strings);
    return Text(text);
}

std::vector<Case> DamagedTexts(const Bytes& bytes)
{
    const std::string text(bytes.begin(), bytes.end());
    std::vector<Case> cases;
    const std::size_t end = text.find('\xfe');
    EXPECT_NE(end, std::string::npos);
    // Cut anywhere before its end mark.
    for (std::size_t n = 0; n <= end; ++n)
        cases.push_back({"cut to " + std::to_string(n) + " bytes", Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n))});
    // A byte flipped in each string and in its zero byte: the program's
    // number, the host's bypass and the mix lock aside, which flipped name
    // another program, the bypass engaged and the lock on (below).
    for (const Field& field : Fields(bytes)) {
        if (field.name == "__dpf_program__ value" || field.name == "dpf_bypass value" || field.name == "keep_mix value")
            continue;
        for (std::size_t i = field.at; i <= field.at + field.size; ++i) {
            Bytes damaged = bytes;
            damaged[i] ^= 0x01;
            cases.push_back({"byte " + std::to_string(i - field.at) + " of " + field.name + " flipped", damaged});
        }
    }
    Bytes endMark = bytes;
    endMark[end] ^= 0x01;
    cases.push_back({"the end mark flipped", endMark});

    const std::size_t stateBegin = text.find("__dpf_state_begin__");
    const std::size_t paramsBegin = text.find("__dpf_parameters_begin__");
    const std::string program = text.substr(0, stateBegin);
    const std::string params = text.substr(paramsBegin);
    const auto [blobAt, blobSize] = ValueOf(text, corvalen::dpf::kStateKey);
    const std::string blob = text.substr(blobAt, blobSize);
    const auto [sizeAt, sizeSize] = ValueOf(text.substr(paramsBegin), "size");
    const std::string size = text.substr(paramsBegin + sizeAt, sizeSize);
    cases.push_back({"the program key alone", Text(program + "\xfe" + kNul)});
    cases.push_back({"the parameters' text without a blob",
                     Text(program + "__dpf_state_begin__" + kNul + "preset" + kNul + kNul + "__dpf_state_end__" + kNul + params)});
    cases.push_back({"no state keys at all", Text(program + params)});
    cases.push_back({"the blob and no parameters' text", Text(text.substr(0, paramsBegin) + "\xfe" + kNul)});
    cases.push_back({"a program out of range", WithValue(bytes, "__dpf_program__", std::to_string(corvalen::kNumFactoryPresets))});
    cases.push_back({"a program with a sign", WithValue(bytes, "__dpf_program__", "-0")});
    cases.push_back({"a program with a leading zero", WithValue(bytes, "__dpf_program__", "00")});
    cases.push_back({"a preset named beside the blob", WithValue(bytes, corvalen::dpf::kPresetKey, "Great Hall")});
    cases.push_back({"the mix lock neither off nor on", WithValue(bytes, corvalen::dpf::kKeepMixKey, "2")});
    cases.push_back({"the mix lock empty", WithValue(bytes, corvalen::dpf::kKeepMixKey, "")});
    cases.push_back({"the mix lock as a word", WithValue(bytes, corvalen::dpf::kKeepMixKey, "on")});
    cases.push_back({"the mix lock twice", Inserted(bytes, "__dpf_state_end__", "keep_mix" + kNul + "1" + kNul)});
    cases.push_back({"a key the plug-in has not", Inserted(bytes, "__dpf_state_end__", "colour" + kNul + kNul)});
    cases.push_back({"the blob twice", Inserted(bytes, "__dpf_state_end__", "state" + kNul + blob + kNul)});
    cases.push_back({"a parameter twice", Inserted(bytes, "__dpf_parameters_end__", "size" + kNul + size + kNul)});
    cases.push_back({"a parameter the plug-in has not", Inserted(bytes, "__dpf_parameters_end__", "colour" + kNul + "1" + kNul)});
    cases.push_back({"a parameter's value not a number", WithValue(bytes, "size", size + "m")});
    cases.push_back({"a parameter's value another value", WithValue(bytes, "size", "119.5")});
    cases.push_back({"a parameter's value not finite", WithValue(bytes, "size", "nan")});
    cases.push_back({"the bypass neither off nor on", WithValue(bytes, "dpf_bypass", "0.5")});
    cases.push_back({"the bypass twice", Inserted(bytes, "__dpf_parameters_end__", "dpf_bypass" + kNul + "0" + kNul)});
    // DPF's decoder skips blanks in base64, and would decode every one.
    cases.push_back({"longer than any state", WithValue(bytes, corvalen::dpf::kStateKey, blob + std::string(corvalen::dpf::kMaxStateText, ' '))});
    Bytes huge = bytes;
    huge.insert(huge.begin() + static_cast<std::ptrdiff_t>(stateBegin), 1 << 20, 'A');
    cases.push_back({"a megabyte before the state keys", huge});
    return cases;
}

// Two instances with one history; the second never sees a damaged state.
template <class Format>
class Twins : public ::testing::Test {
protected:
    using Plugin = typename Format::Plugin;

    void SetUp() override
    {
        for (Plugin* p : {fx.get(), twin.get()}) {
            for (const auto& [index, shown] : kHistory)
                Format::Set(*p, index, shown);
        }
        Play();
        state = fx->saveState();
        ASSERT_EQ(state, twin->saveState());
    }

    // One block of the same noise through both.
    void Play()
    {
        const Stereo in = Noise(kBlock, ++blocks_);
        Stereo a(kBlock), b(kBlock);
        Format::Process(*fx, in, a);
        Format::Process(*twin, in, b);
        EXPECT_EQ(a, b) << "first difference at frame " << FirstDifference(a, b);
    }

    void ExpectUnchanged()
    {
        EXPECT_EQ(Format::Parameters(*fx), Format::Parameters(*twin));
        EXPECT_EQ(fx->saveState(), twin->saveState());
        Play();
    }

    std::unique_ptr<Plugin> fx = Format::Make();
    std::unique_ptr<Plugin> twin = Format::Make();
    decltype(std::declval<Plugin&>().saveState()) state;

private:
    std::uint32_t blocks_ = 0;
};

template <class Format>
class DamagedStateTest : public Twins<Format> {};

using Formats = ::testing::Types<ClapFormat, Vst3Format>;
struct FormatName {
    template <class Format>
    static std::string GetName(int) { return Format::kName; }
};
TYPED_TEST_SUITE(DamagedStateTest, Formats, FormatName);

TYPED_TEST(DamagedStateTest, IsRefusedAndChangesNothing)
{
    ASSERT_NE(std::string(this->state.begin(), this->state.end()).find("size" + kNul + "120"), std::string::npos) << "Size 120 m in the state";
    for (const Case& c : DamagedTexts(this->state)) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(this->fx->loadState(c.bytes)) << "taken";
        this->ExpectUnchanged();
        if (this->HasFailure())
            break; // one case's report, not every later one's
    }
}

// What these modules write loads as it did, whole: the text as saved and
// without the zero byte after its end mark, which DPF never reads; the
// program's number flipped to another program's, which the blob's own
// program and settings then replace; the mix lock on, which reads back as
// loaded; and the text as the builds before the lock wrote it.
TYPED_TEST(DamagedStateTest, StatesWrittenStillLoad)
{
    const std::string text(this->state.begin(), this->state.end());
    const std::string lock = "keep_mix" + kNul + "0" + kNul;
    ASSERT_NE(text.find(lock), std::string::npos) << "the lock, off, in the state";
    std::string beforeTheLock = text;
    beforeTheLock.erase(text.find(lock), lock.size());
    const std::vector<Case> cases = {
        {"as saved", this->state},
        {"without the byte after its end mark", Bytes(this->state.begin(), this->state.end() - 1)},
        {"naming program 1", WithValue(this->state, "__dpf_program__", "1")},
        {"with the mix lock on", WithValue(this->state, corvalen::dpf::kKeepMixKey, "1")},
        {"as saved before the mix lock", Text(beforeTheLock)},
    };
    const std::set<std::string> readBackAsLoaded = {"naming program 1", "with the mix lock on"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = TypeParam::Make();
        ASSERT_TRUE(fresh->loadState(c.bytes));
        // DPF's own program number is the one loaded; the rest is the state's.
        EXPECT_EQ(fresh->saveState(), readBackAsLoaded.count(c.name) ? c.bytes : this->state);
        // Both switched on again, so that both start from silence.
        TypeParam::Activate(*fresh);
        TypeParam::Activate(*this->fx);
        const Stereo in = Noise(kBlock, 99);
        Stereo a(kBlock), b(kBlock);
        TypeParam::Process(*fresh, in, a);
        TypeParam::Process(*this->fx, in, b);
        EXPECT_EQ(a, b) << "first difference at frame " << FirstDifference(a, b);
    }
}

// The check takes each parameter's text only as DPF writes it: any
// settings saved load back whole, and save the same again.
TYPED_TEST(DamagedStateTest, AnySettingsSavedLoadWhole)
{
    std::uint32_t seed = 5;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto saving = TypeParam::Make();
        for (int i = 0; i < corvalen::kNumSettings; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // Each end of the range now and then, else anywhere in it.
            const float normalized = round % 8 == 0 ? static_cast<float>(round / 8 % 2) : static_cast<float>(seed >> 8) / 16777216.0f;
            TypeParam::Set(*saving, i, Shown(i, normalized));
        }
        Stereo out(kBlock);
        TypeParam::Process(*saving, Noise(kBlock), out);
        const Bytes saved = saving->saveState();
        auto loading = TypeParam::Make();
        ASSERT_TRUE(loading->loadState(saved));
        EXPECT_EQ(loading->saveState(), saved);
    }
}

// --- LV2 ------------------------------------------------------------------
// DPF's LV2 state is one property per key: the blob in base64 and the
// preset key, each a string with its terminator. The host's retrieve hands
// each value over in memory of exactly its size, so a read past it shows
// under the sanitizers.

const lv2host::Ports kLv2Ports{{0, 1}, {2, 3}, 4, 5, 6, corvalen::kNumHostParameters};
constexpr const char* kStateUri = "urn:distrho:state";
constexpr const char* kPresetUri = "urn:distrho:preset";
constexpr const char* kKeepMixUri = "urn:distrho:keep_mix";
constexpr const char* kStringUri = "http://lv2plug.in/ns/ext/atom#String";

using Properties = std::vector<lv2host::Plugin::Property>;

struct Lv2Case {
    std::string name;
    Properties properties;
};

Bytes StringValue(const std::string& s)
{
    Bytes value(s.begin(), s.end());
    value.push_back(0);
    return value;
}

// LV2's parameters are the host's own ports: the state and the sound say
// what the plug-in holds.
struct Lv2Format {
    using Plugin = lv2host::Plugin;
    static std::unique_ptr<Plugin> Make()
    {
        auto fx = std::make_unique<Plugin>(CORVALEN_LV2_BUNDLE, "Corvalen_dsp.so", kLv2Ports, kRate);
        for (int i = 0; i < corvalen::kNumSettings; ++i)
            Set(*fx, i, corvalen::DefaultShown(i));
        return fx;
    }
    static void Set(Plugin& fx, int index, double shown) { fx.setControl(corvalen::HostParameterOf(index), static_cast<float>(shown)); }
    static std::vector<double> Parameters(const Plugin&) { return {}; }
    static void Process(Plugin& fx, const Stereo& in, Stereo& out)
    {
        fx.run(in.left.data(), in.right.data(), out.left.data(), out.right.data(), kBlock);
    }
};

class Lv2DamagedStateTest : public Twins<Lv2Format> {
protected:
    // The saved state with the mix lock's property holding `value`.
    Properties WithKeepMix(const Bytes& value) const
    {
        Properties p = state;
        bool found = false;
        for (auto& property : p)
            if (property.key == kKeepMixUri) {
                property.value = value;
                found = true;
            }
        EXPECT_TRUE(found) << "the mix lock in the saved state";
        return p;
    }

    // The saved state with the blob's property changed.
    Properties WithBlob(const Bytes& value, const std::string& type = kStringUri) const
    {
        Properties p = state;
        for (auto& property : p)
            if (property.key == kStateUri) {
                property.value = value;
                property.type = type;
            }
        return p;
    }
};

TEST_F(Lv2DamagedStateTest, IsRefusedAndChangesNothing)
{
    Bytes blob;
    for (const auto& property : state)
        if (property.key == kStateUri)
            blob = property.value;
    ASSERT_FALSE(blob.empty());
    ASSERT_EQ(blob.back(), 0);
    const std::string text(blob.begin(), blob.end() - 1);

    std::vector<Lv2Case> cases;
    for (std::size_t n = 0; n < text.size(); ++n)
        cases.push_back({"the blob cut to " + std::to_string(n) + " characters", WithBlob(StringValue(text.substr(0, n)))});
    for (std::size_t i = 0; i < blob.size(); ++i) {
        Bytes damaged = blob;
        damaged[i] ^= 0x01;
        cases.push_back({"byte " + std::to_string(i) + " of the blob flipped", WithBlob(damaged)});
    }
    cases.push_back({"the blob without its terminator", WithBlob(Bytes(blob.begin(), blob.end() - 1))});
    cases.push_back({"the blob with bytes after its terminator", WithBlob(StringValue(text + std::string(1, '\0') + "AAAA"))});
    cases.push_back({"the blob as a chunk, not a string", WithBlob(blob, "http://lv2plug.in/ns/ext/atom#Chunk")});
    cases.push_back({"longer than any state", WithBlob(StringValue(text + std::string(corvalen::dpf::kMaxStateText, ' ')))});
    cases.push_back({"a preset named alone", {{kPresetUri, kStringUri, StringValue("Great Hall")}}});
    Properties named = state;
    for (auto& property : named)
        if (property.key == kPresetUri)
            property.value = StringValue("Great Hall");
    cases.push_back({"a preset named beside the blob", named});
    cases.push_back({"the mix lock neither off nor on", WithKeepMix(StringValue("2"))});
    cases.push_back({"the mix lock empty", WithKeepMix(StringValue(""))});
    cases.push_back({"the mix lock without its terminator", WithKeepMix(Bytes{'1'})});

    for (const Lv2Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(fx->restoreState(c.properties), 0) << "taken";
        ExpectUnchanged();
        if (HasFailure())
            break;
    }
}

// The state as saved, and a restore with nothing in it (a preset of port
// values only), load as before; so do the state with the mix lock on,
// which reads back as loaded, and one saved before the lock.
TEST_F(Lv2DamagedStateTest, StatesWrittenStillLoad)
{
    EXPECT_EQ(fx->restoreState({}), 0);
    EXPECT_EQ(fx->saveState(), twin->saveState());
    Play();

    lv2host::Plugin fresh(CORVALEN_LV2_BUNDLE, "Corvalen_dsp.so", kLv2Ports, kRate);
    EXPECT_EQ(fresh.restoreState(state), 0);
    EXPECT_EQ(fresh.saveState(), state);

    const Properties locked = WithKeepMix(StringValue("1"));
    lv2host::Plugin keeping(CORVALEN_LV2_BUNDLE, "Corvalen_dsp.so", kLv2Ports, kRate);
    EXPECT_EQ(keeping.restoreState(locked), 0);
    EXPECT_EQ(keeping.saveState(), locked);

    Properties beforeTheLock;
    for (const auto& property : state)
        if (property.key != kKeepMixUri)
            beforeTheLock.push_back(property);
    lv2host::Plugin old(CORVALEN_LV2_BUNDLE, "Corvalen_dsp.so", kLv2Ports, kRate);
    EXPECT_EQ(old.restoreState(beforeTheLock), 0);
    EXPECT_EQ(old.saveState(), state);
}

} // namespace
