// The mix controls and the dense voice's in the core: the state writes
// today's bytes while they are neutral and the next version once one is
// not (the dense voice's the one after the mix controls'), reopens old
// states with them neutral and refuses a damaged one with nothing changed;
// and the bus they run on leaves the engine's bits as they were once they
// are neutral again.

#include "tests/core/CoreState.h"

#include "core/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace corvalen {
namespace {

using core_test::Bytes;
using core_test::Render;
using core_test::Save;

constexpr int kRate = 48000;

struct Instance {
    const char* name;
    PluginCore::Programs programs;
    StateScope scope;
    std::size_t neutralSize;
    std::uint32_t neutralVersion;
    std::size_t mixSize;
    std::uint32_t mixVersion;
    std::size_t denseSize;
    std::uint32_t denseVersion;
};

void PrintTo(const Instance& i, std::ostream* out) { *out << i.name; }

const Instance kInstances[] = {
    {"Bank", PluginCore::Programs::kDesignedBank, StateScope::kBank, kBankStateSize, 1, BankStateSize(kMixValues), 4,
     BankStateSize(kNumSettings), 6},
    {"Program", PluginCore::Programs::kDesignedBank, StateScope::kProgram, kProgramStateSize, 1, ProgramStateSize(kMixValues), 4,
     ProgramStateSize(kNumSettings), 6},
    {"Factory", PluginCore::Programs::kFactoryPresets, StateScope::kFactory, kFactoryStateSize, 3, FactoryStateSize(kMixValues), 5,
     FactoryStateSize(kNumSettings), 7},
};

// A mix control or one of the dense voice's away from its neutral value.
struct InUse {
    int index;
    float value;
};
const InUse kInUse[] = {{kPredelay, 0.1f},  {kWidth, 0.0f},      {kLowCut, 0.4f},     {kHighCut, 0.5f},
                        {kBalancedInput, 1.0f}, {kDense, 1.0f}, {kModulation, 0.5f}, {kBassDecay, 0.0f}, {kBassDecay, 1.0f}};

std::uint32_t Version(const Bytes& blob)
{
    std::uint32_t v = 0;
    std::memcpy(&v, blob.data() + 4, 4);
    return v;
}

class MixState : public testing::TestWithParam<Instance> {
protected:
    std::unique_ptr<PluginCore> Make() const { return std::make_unique<PluginCore>(kRate, Motion::kSmooth, GetParam().programs); }
};

TEST_P(MixState, NeutralWritesTodaysBytes)
{
    const auto fresh = Make();
    const auto set = Make();
    for (int i = kFirstMixSetting; i < kNumSettings; ++i)
        set->SetParameter(i, Parameter(i).defaultValue);
    const Bytes today = Save(*fresh, GetParam().scope);
    EXPECT_EQ(today.size(), GetParam().neutralSize);
    EXPECT_EQ(Version(today), GetParam().neutralVersion);
    EXPECT_EQ(Save(*set, GetParam().scope), today);
    EXPECT_EQ(Render(*set), Render(*fresh));
}

TEST_P(MixState, OneInUseWritesTheNextVersionAndRoundTrips)
{
    for (const InUse& use : kInUse) {
        SCOPED_TRACE(Parameter(use.index).symbol);
        const auto source = Make();
        source->SetParameter(use.index, use.value);
        const Bytes blob = Save(*source, GetParam().scope);
        const bool dense = IsDenseSetting(use.index);
        EXPECT_EQ(blob.size(), dense ? GetParam().denseSize : GetParam().mixSize);
        EXPECT_EQ(Version(blob), dense ? GetParam().denseVersion : GetParam().mixVersion);

        const auto reopened = Make();
        ASSERT_TRUE(reopened->LoadState(blob.data(), blob.size(), GetParam().scope));
        EXPECT_EQ(reopened->GetParameter(use.index), use.value);
        EXPECT_EQ(Save(*reopened, GetParam().scope), blob);
        EXPECT_EQ(Render(*reopened), Render(*source));
    }
}

// Both the state before the mix controls and the one before the dense
// voice's: every setting it does not hold reopens neutral, as it sounded.
TEST_P(MixState, AnOldStateReopensWithThemNeutral)
{
    for (const bool withMix : {false, true}) {
        SCOPED_TRACE(withMix ? "with a mix control" : "before the mix controls");
        const auto old = Make();
        old->SetParameter(kDamping, 0.6f);
        if (withMix)
            old->SetParameter(kHighCut, 0.5f);
        const Bytes blob = Save(*old, GetParam().scope);
        ASSERT_EQ(Version(blob), withMix ? GetParam().mixVersion : GetParam().neutralVersion);
        const auto session = Make();
        for (const InUse& use : kInUse)
            session->SetParameter(use.index, use.value);
        ASSERT_TRUE(session->LoadState(blob.data(), blob.size(), GetParam().scope));
        for (int i = withMix ? kFirstDenseSetting : kFirstMixSetting; i < kNumSettings; ++i)
            EXPECT_EQ(session->GetParameter(i), Parameter(i).defaultValue) << Parameter(i).symbol;
        EXPECT_FALSE(session->Engine().Dense());
        EXPECT_EQ(Render(*session), Render(*old));
    }
}

// A word of the blob changed, the CRC made to fit again so that the field's
// own check is what refuses it.
Bytes Forged(Bytes blob, std::size_t offset, std::uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        blob[offset + i] = static_cast<std::uint8_t>(word >> (8 * i));
    SealState(blob.data(), blob.size());
    return blob;
}

TEST_P(MixState, ADamagedOrForeignOneIsRefusedAndChangesNothing)
{
    const auto source = Make();
    source->SetParameter(kPredelay, 0.1f);
    const Bytes blob = Save(*source, GetParam().scope);
    // The live settings end the blob: each value, then the decay's two words.
    const auto live = [&](int index) { return blob.size() - 8 - 4 * kMixValues + 4 * static_cast<std::size_t>(index); };
    Bytes flipped = blob;
    flipped[live(kWidth)] ^= 1;
    Bytes shortened(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(GetParam().neutralSize));
    SealState(shortened.data(), shortened.size());
    const Bytes bad[] = {
        Forged(blob, live(kWidth), 0x3fc00000u),         // 1.5: beyond the range a set holds
        Forged(blob, live(kPredelay), 0x7fc00000u),      // NaN
        Forged(blob, live(kBalancedInput), 0x3f000000u), // 0.5: no switch holds it
        Forged(blob, 4, GetParam().neutralVersion),      // the version before, with this one's length
        Forged(shortened, 4, GetParam().mixVersion),     // this version with the one before's length
        Forged(blob, 4, GetParam().denseVersion),        // the dense voice's, with this one's length
        Forged(blob, 4, 8),                              // a version to come
        flipped,                                         // the CRC no longer fits
        Bytes(blob.begin(), blob.end() - 1),
    };
    for (const Bytes& damaged : bad) {
        const auto core = Make();
        core->SetParameter(kRoomSize, 0.3f);
        core->SetParameter(kLowCut, 0.2f);
        const Bytes before = Save(*core, GetParam().scope);
        EXPECT_FALSE(core->LoadState(damaged.data(), damaged.size(), GetParam().scope));
        EXPECT_EQ(Save(*core, GetParam().scope), before);
        EXPECT_EQ(core->GetParameter(kPredelay), 0.0f);
    }
}

// The same for a state of the dense voice's controls.
TEST_P(MixState, ADamagedDenseOneIsRefusedAndChangesNothing)
{
    const auto source = Make();
    source->SetParameter(kDense, 1.0f);
    source->SetParameter(kModulation, 0.5f);
    const Bytes blob = Save(*source, GetParam().scope);
    const auto live = [&](int index) { return blob.size() - 8 - 4 * kNumSettings + 4 * static_cast<std::size_t>(index); };
    Bytes shortened(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(GetParam().mixSize));
    SealState(shortened.data(), shortened.size());
    const Bytes bad[] = {
        Forged(blob, live(kDense), 0x3f000000u),      // 0.5: no switch holds it
        Forged(blob, live(kModulation), 0x7fc00000u), // NaN
        Forged(blob, live(kBassDecay), 0x3fc00000u),  // 1.5: beyond the range a set holds
        Forged(blob, live(kBassDecay), 0xbf800000u),  // -1
        Forged(blob, 4, GetParam().mixVersion),       // the version before, with this one's length
        Forged(shortened, 4, GetParam().denseVersion), // this version with the one before's length
    };
    for (const Bytes& damaged : bad) {
        const auto core = Make();
        core->SetParameter(kBassDecay, 0.8f);
        const Bytes before = Save(*core, GetParam().scope);
        EXPECT_FALSE(core->LoadState(damaged.data(), damaged.size(), GetParam().scope));
        EXPECT_EQ(Save(*core, GetParam().scope), before);
        EXPECT_EQ(core->GetParameter(kDense), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Scopes, MixState, testing::ValuesIn(kInstances), [](const auto& info) { return std::string(info.param.name); });

// Noise through a core in blocks, with settings changed before given blocks.
struct Change {
    int block;
    int index;
    float value;
};

std::vector<float> Play(PluginCore& core, const std::vector<Change>& changes, int blocks, std::int32_t frames = 256)
{
    std::vector<float> out;
    std::vector<float> inL(frames), inR(frames), outL(frames), outR(frames);
    std::uint32_t seed = 11;
    for (int b = 0; b < blocks; ++b) {
        for (const Change& c : changes)
            if (c.block == b)
                core.SetParameter(c.index, c.value);
        for (std::int32_t i = 0; i < frames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            inL[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
            inR[i] = b % 7 == 0 ? -inL[i] : 0.5f * inL[i];
        }
        core.Process(inL.data(), inR.data(), outL.data(), outR.data(), frames);
        for (std::int32_t i = 0; i < frames; ++i) {
            out.push_back(outL[i]);
            out.push_back(outR[i]);
        }
    }
    return out;
}

class MixMotion : public testing::TestWithParam<Motion> {};

// Pre-delay, width and both cuts in use for a while, then neutral again: once
// the fades are over, the engine runs alone with its dry back. In the exact
// mode its bits are those of an engine whose controls never moved (its feed
// was the same all along); in the smooth one the engine's own fades of its
// dry, out and back, round its other gains in the last place while they
// run, as moving Dry does, and the output keeps within that.
TEST_P(MixMotion, NeutralAgainGivesTheEnginesBits)
{
    PluginCore still(kRate, GetParam());
    PluginCore moved(kRate, GetParam());
    const std::vector<Change> changes = {
        {20, kPredelay, 0.1f}, {20, kLowCut, 0.4f}, {30, kWidth, 1.0f}, {40, kHighCut, 0.2f},
        {80, kPredelay, 0.0f}, {80, kLowCut, 0.0f}, {80, kWidth, Parameter(kWidth).defaultValue}, {80, kHighCut, 1.0f},
    };
    constexpr int kBlocks = 200;
    const std::vector<float> a = Play(still, {}, kBlocks), b = Play(moved, changes, kBlocks);
    const std::size_t from = 2 * 256 * 20, to = 2 * 256 * 80;
    EXPECT_FALSE(std::equal(a.begin() + from, a.begin() + to, b.begin() + from));
    // Fades of the bus, of its handing the dry back and of the engine's: well within 40 blocks.
    const std::size_t settled = 2 * 256 * 120;
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + from, b.begin()));
    EXPECT_FALSE(moved.Engine().DryApart()) << "the bus is still in the way";
    if (GetParam() == Motion::kExact) {
        EXPECT_TRUE(std::equal(a.begin() + settled, a.end(), b.begin() + settled));
        return;
    }
    for (std::size_t i = settled; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], 1e-6f) << "sample " << i;
}

// Hosts hand the same buffers in and out, either way round: with every
// control in use and moving, each frame's output is what separate buffers
// give, bit for bit.
TEST_P(MixMotion, InPlaceGivesTheSameBits)
{
    enum class Buffers { kApart, kInPlace, kSwapped };
    const auto play = [](Buffers buffers) {
        PluginCore core(kRate, GetParam());
        std::vector<float> out;
        std::vector<float> l(300), r(300), outL(300), outR(300);
        std::uint32_t seed = 5;
        for (int b = 0; b < 60; ++b) {
            if (b % 20 == 0)
                for (const InUse& c : kInUse)
                    core.SetParameter(c.index, b == 20 ? Parameter(c.index).defaultValue : c.value);
            for (std::size_t i = 0; i < l.size(); ++i) {
                seed = seed * 1664525u + 1013904223u;
                l[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
                r[i] = 0.25f - 0.5f * l[i];
            }
            const auto n = static_cast<std::int32_t>(b % 3 == 0 ? 300 : 77);
            if (buffers == Buffers::kApart) {
                core.Process(l.data(), r.data(), outL.data(), outR.data(), n);
            } else if (buffers == Buffers::kInPlace) {
                core.Process(l.data(), r.data(), l.data(), r.data(), n);
                std::copy(l.begin(), l.end(), outL.begin()), std::copy(r.begin(), r.end(), outR.begin());
            } else {
                core.Process(l.data(), r.data(), r.data(), l.data(), n);
                std::copy(r.begin(), r.end(), outL.begin()), std::copy(l.begin(), l.end(), outR.begin());
            }
            out.insert(out.end(), outL.begin(), outL.begin() + n);
            out.insert(out.end(), outR.begin(), outR.begin() + n);
        }
        return out;
    };
    const std::vector<float> apart = play(Buffers::kApart);
    EXPECT_EQ(play(Buffers::kInPlace), apart);
    EXPECT_EQ(play(Buffers::kSwapped), apart);
}

// Every control swept while noise plays: the output stays finite and
// within the bounds the neutral settings keep it in.
TEST_P(MixMotion, SweepsStayFiniteAndBounded)
{
    PluginCore core(kRate, GetParam());
    std::vector<Change> changes;
    for (int b = 0; b < 100; b += 3) {
        const float v = static_cast<float>(b % 10) / 9.0f;
        changes.push_back({b, kPredelay, v});
        changes.push_back({b + 1, kWidth, 1.0f - v});
        changes.push_back({b + 1, kLowCut, v});
        changes.push_back({b + 2, kHighCut, 1.0f - v});
        changes.push_back({b + 2, kBalancedInput, static_cast<float>(b % 2)});
    }
    const std::vector<float> out = Play(core, changes, 120, 173);
    for (const float x : out)
        ASSERT_TRUE(std::isfinite(x) && std::fabs(x) < 8.0f) << x;
}

// Each control moved a little every block of 256, as a host plays an
// automation lane, on two tones, Dry off: no sample-to-sample jolt beyond
// what the same tones make held steady at either end. One fade follows
// another inside a block here, which a block must not blur.
TEST(MixMotionSmooth, RampsJoltNoMoreThanHeldSettings)
{
    constexpr std::int32_t kBlock = 256, kFrames = kRate * 4;
    std::vector<float> inL(kFrames), inR(kFrames);
    for (std::int32_t n = 0; n < kFrames; ++n) {
        inL[n] = static_cast<float>(0.25 * std::sin(2.0 * 3.141592653589793 * 220.0 * n / kRate));
        inR[n] = static_cast<float>(0.25 * std::sin(2.0 * 3.141592653589793 * 330.0 * n / kRate));
    }
    // The largest second difference from 1 s on, with the control at `at(t)` for block start t.
    const auto jolt = [&](int index, const std::function<double(double)>& at) {
        PluginCore core(kRate, Motion::kSmooth);
        core.SetParameter(kDryLevel, 0.0f);
        std::vector<float> outL(kFrames), outR(kFrames);
        for (std::int32_t k = 0; k < kFrames; k += kBlock) {
            core.SetParameter(index, NormalizedValue(index, at(static_cast<double>(k) / kRate)));
            core.Process(&inL[k], &inR[k], &outL[k], &outR[k], kBlock);
        }
        double most = 0.0;
        for (const std::vector<float>* x : {&outL, &outR})
            for (std::int32_t n = kRate; n < kFrames; ++n)
                most = std::max(most, std::fabs(double{(*x)[n]} - 2.0 * (*x)[n - 1] + (*x)[n - 2]));
        return most;
    };
    struct Ramp {
        int index;
        double from, to;
    };
    for (const Ramp& r : {Ramp{kPredelay, 0.0, 200.0}, Ramp{kWidth, 0.0, 150.0}, Ramp{kLowCut, 20.0, 1000.0},
                          Ramp{kHighCut, 20000.0, 1000.0}}) {
        SCOPED_TRACE(Parameter(r.index).symbol);
        const double steady = std::max(jolt(r.index, [&](double) { return r.from; }), jolt(r.index, [&](double) { return r.to; }));
        const double moving = jolt(r.index, [&](double t) { return r.from + (r.to - r.from) * std::clamp(t - 1.0, 0.0, 2.0) / 2.0; });
        EXPECT_LE(moving, 1.5 * steady);
    }
}

INSTANTIATE_TEST_SUITE_P(Motions, MixMotion, testing::Values(Motion::kExact, Motion::kSmooth),
                         [](const auto& info) { return info.param == Motion::kExact ? std::string("Exact") : std::string("Smooth"); });

} // namespace
} // namespace corvalen
