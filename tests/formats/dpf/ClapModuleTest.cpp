// The CLAP module as a host drives it, through our own small CLAP host: what
// it announces, and its sound against the VST 2 module's, bit for bit.

#include "formats/dpf/ParameterIndex.h"
#include "hosts/clap/ClapHost.h"
#include "tests/formats/dpf/FormatFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using namespace formats_test;

const char* const kModule = CORVALEN_CLAP_MODULE;
constexpr std::size_t kFrames = 16384;

Stereo Render(claphost::Plugin& fx, const Stereo& in, const std::vector<std::uint32_t>& blocks = {512})
{
    return RenderBlocks(in, blocks, [&](const float* inL, const float* inR, float* outL, float* outR, std::uint32_t n) {
        fx.process(inL, inR, outL, outR, n);
    });
}

// The same settings as plain values for the CLAP module and as normalized
// ones for the VST 2 module.
void Apply(claphost::Plugin& fx, const std::vector<Setting>& settings)
{
    for (const Setting& s : settings)
        fx.setParameter(static_cast<clap_id>(s.index), Shown(s.index, s.normalized));
}

class ClapModuleTest : public ::testing::Test {
protected:
    claphost::Plugin fx{kModule};
    Stereo input = TestInput(kFrames);
};

TEST_F(ClapModuleTest, AnnouncesTheCoreTable)
{
    EXPECT_STREQ(fx.descriptor().id, "com.varnhold.corvalen");
    EXPECT_STREQ(fx.descriptor().name, "Corvalen");
    EXPECT_STREQ(fx.descriptor().vendor, "Varnhold");
    // The eight of the VST 2 module and small rooms, a switch, then the
    // host's bypass (BypassTest), then the mix controls.
    ASSERT_EQ(fx.parameterCount(), static_cast<std::uint32_t>(corvalen::kNumSettings + 1));
    EXPECT_TRUE(fx.parameterInfo(corvalen::kSmallRooms).flags & CLAP_PARAM_IS_STEPPED);
    for (int i = 0; i < corvalen::kNumSettings; ++i) {
        const corvalen::ParameterInfo& table = corvalen::Parameter(i);
        const clap_param_info_t info = fx.parameterInfo(corvalen::HostParameterOf(i));
        SCOPED_TRACE(table.name);
        EXPECT_STREQ(info.name, table.name);
        EXPECT_TRUE(info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        EXPECT_EQ(info.min_value, table.minShown);
        EXPECT_EQ(info.max_value, table.maxShown);
        // The default as the display rounds it, which sets program 0's value.
        EXPECT_EQ(info.default_value, static_cast<float>(corvalen::DefaultShown(i)));
        EXPECT_EQ(corvalen::NormalizedValue(i, info.default_value), table.defaultValue);
        EXPECT_EQ(fx.parameter(info.id), info.default_value) << "a fresh instance holds program 0";
    }
}

class ClapRateTest : public ClapModuleTest, public ::testing::WithParamInterface<double> {};

TEST_P(ClapRateTest, ProgramZeroSoundsLikeTheVst2Module)
{
    const double rate = GetParam();
    ASSERT_TRUE(fx.activate(rate, 1, 8192));
    const Stereo reference = Vst2Render(input, static_cast<float>(rate));
    const Stereo out = Render(fx, input);
    EXPECT_EQ(out, reference) << "first difference at frame " << FirstDifference(out, reference);
}

INSTANTIATE_TEST_SUITE_P(Rates, ClapRateTest, ::testing::Values(44100.0, 48000.0, 96000.0, 8000.0, 384000.0));

// Values the VST 2 module can be set to and show, sent as the values shown:
// each round sets all eight, so the tuning history matters too; each starts
// from silence in both.
TEST_F(ClapModuleTest, ShownValuesSoundLikeTheirNormalizedValues)
{
    const std::vector<std::vector<Setting>> rounds = {
        {{1, 0.25f}, {0, 0.8f}, {2, 0.05f}, {3, 1.0f}, {4, 0.5f}, {5, 0.95f}, {6, 0.0f}, {7, 0.33f}},
        {{0, 0.1f}, {1, 0.9f}, {2, 1.0f}, {3, 0.0f}, {4, 1.0f}, {5, 0.0f}, {6, 0.77f}, {7, 0.5f}},
        {{0, 1.0f}, {1, 0.0f}, {2, 0.42f}, {3, 0.123f}, {4, 0.0f}, {5, 1.0f}, {6, 1.0f}, {7, 0.01f}},
    };
    for (double rate : {44100.0, 96000.0}) {
        claphost::Plugin clap(kModule);
        ASSERT_TRUE(clap.activate(rate, 1, 8192));
        vst2::Effect vst(CORVALEN_VST2_MODULE);
        vst.setSampleRate(static_cast<float>(rate));
        vst.resume();
        for (std::size_t r = 0; r < rounds.size(); ++r) {
            SCOPED_TRACE("rate " + std::to_string(rate) + ", round " + std::to_string(r));
            // Set while switched off, so that the smooth engine takes them at
            // once: a change while playing fades in, by design.
            clap.deactivate();
            vst.suspend();
            Apply(clap, rounds[r]);
            for (const Setting& s : rounds[r])
                vst.setParameter(s.index, s.normalized);
            ASSERT_TRUE(clap.activate(rate, 1, 8192));
            vst.resume();
            const Stereo reference = Vst2Process(vst, input);
            const Stereo out = Render(clap, input);
            EXPECT_EQ(out, reference) << "first difference at frame " << FirstDifference(out, reference);
            for (const Setting& s : rounds[r])
                EXPECT_EQ(clap.parameter(static_cast<clap_id>(s.index)), Shown(s.index, s.normalized)) << "index " << s.index;
        }
    }
}

// A value outside the range acts as the nearest end; NaN and infinities
// give finite output and no crash.
TEST_F(ClapModuleTest, ValuesOutsideTheRangeAreClamped)
{
    ASSERT_TRUE(fx.activate(44100.0, 1, 8192));
    const double outside[] = {400.0, -1.0, 150.0, -10.0, 5.0, -200.0, 1e30, -1e30};
    for (clap_id i = 0; i < 8; ++i)
        fx.setParameter(i, outside[i]);
    const Stereo out = Render(fx, input);
    const Stereo reference = Vst2Render(input, 44100.0f,
        {{0, 1.0f}, {1, 0.0f}, {2, 1.0f}, {3, 0.0f}, {4, 1.0f}, {5, 0.0f}, {6, 1.0f}, {7, 0.0f}});
    EXPECT_EQ(out, reference) << "first difference at frame " << FirstDifference(out, reference);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (clap_id i = 0; i < 8; ++i)
        fx.setParameter(i, i % 3 == 0 ? nan : (i % 3 == 1 ? inf : -inf));
    const Stereo wild = Render(fx, input);
    for (std::size_t f = 0; f < wild.frames(); ++f)
        ASSERT_TRUE(std::isfinite(wild.left[f]) && std::isfinite(wild.right[f])) << "frame " << f;
    for (clap_id i = 0; i < 8; ++i) {
        const clap_param_info_t info = fx.parameterInfo(i);
        const double value = fx.parameter(i);
        EXPECT_TRUE(value >= info.min_value && value <= info.max_value) << info.name << " reads back " << value;
    }
}

// Blocks of one frame, none, the largest the host announced, and sizes that
// change from call to call, in place or not: the same bits as blocks of 512.
TEST_F(ClapModuleTest, AnyBlockSizesGiveTheSameBits)
{
    const Stereo reference = Vst2Render(input, 48000.0f);
    const std::vector<std::vector<std::uint32_t>> patterns = {{1}, {0, 1, 0, 8192}, {8192}, {1, 37, 256, 700, 0, 64, 4099}};
    for (const auto& blocks : patterns) {
        claphost::Plugin clap(kModule);
        ASSERT_TRUE(clap.activate(48000.0, 1, 8192));
        const Stereo out = Render(clap, input, blocks);
        EXPECT_EQ(out, reference) << "blocks starting " << blocks[0] << ", first difference at frame " << FirstDifference(out, reference);
    }

    claphost::Plugin clap(kModule);
    ASSERT_TRUE(clap.activate(48000.0, 1, 8192));
    Stereo inPlace = input;
    for (std::size_t done = 0; done < inPlace.frames(); done += 1000) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(1000, inPlace.frames() - done));
        clap.process(inPlace.left.data() + done, inPlace.right.data() + done, inPlace.left.data() + done, inPlace.right.data() + done, n);
    }
    EXPECT_EQ(inPlace, reference) << "in place, first difference at frame " << FirstDifference(inPlace, reference);
}

// Hosts send every value they hold when they start, activate or load state,
// mostly values already in force. Setting Size again would recompute the tap
// gains from the Time now in force; a repeat must change nothing.
TEST_F(ClapModuleTest, RepeatedValuesChangeNothing)
{
    const std::vector<Setting> history = {{1, 0.6f}, {0, 0.3f}, {1, 0.2f}};
    ASSERT_TRUE(fx.activate(44100.0, 1, 8192));
    Apply(fx, history);
    Render(fx, Stereo(64));
    // What a host does on reactivation: hand back every value it read.
    fx.activate(44100.0, 1, 8192);
    for (clap_id i = 0; i < 8; ++i)
        fx.setParameter(i, fx.parameter(i));
    const Stereo out = Render(fx, input);
    const Stereo reference = Vst2Render(input, 44100.0f, history);
    EXPECT_EQ(out, reference) << "first difference at frame " << FirstDifference(out, reference);
}

// The saved state gives a fresh instance the same sound, tuning history
// included; a damaged one changes nothing.
TEST_F(ClapModuleTest, StateRestoresTheSound)
{
    const std::vector<Setting> history = {{1, 0.7f}, {0, 0.45f}, {1, 0.15f}, {2, 0.9f}, {4, 0.2f}, {7, 0.6f}};
    ASSERT_TRUE(fx.activate(44100.0, 1, 8192));
    Apply(fx, history);
    Render(fx, input);
    const std::vector<std::uint8_t> state = fx.saveState();

    claphost::Plugin restored(kModule);
    ASSERT_TRUE(restored.loadState(state));
    ASSERT_TRUE(restored.activate(44100.0, 1, 8192));
    for (clap_id i = 0; i < 8; ++i)
        EXPECT_EQ(restored.parameter(i), fx.parameter(i)) << "index " << i;
    fx.activate(44100.0, 1, 8192);
    const Stereo original = Render(fx, input);
    EXPECT_EQ(Render(restored, input), original);
    EXPECT_EQ(original, Vst2Render(input, 44100.0f, history));

    // The same state with its blob's bytes flipped, and cut short.
    std::vector<std::uint8_t> damaged = state;
    const std::string text(damaged.begin(), damaged.end());
    const std::size_t blob = text.find("state") + 6;
    ASSERT_LT(blob + 12, damaged.size());
    for (std::size_t i = blob; i < blob + 12; ++i)
        damaged[i] = damaged[i] == 'A' ? 'B' : 'A';
    claphost::Plugin fresh(kModule);
    fresh.loadState(damaged);
    fresh.loadState(std::vector<std::uint8_t>(state.begin(), state.begin() + static_cast<std::ptrdiff_t>(blob + 5)));
    ASSERT_TRUE(fresh.activate(44100.0, 1, 8192));
    EXPECT_EQ(Render(fresh, input), Vst2Render(input, 44100.0f));
}

} // namespace
