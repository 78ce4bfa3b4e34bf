// The dense voice: the figures it is built to reach, measured on its
// impulse responses with the analysis's measures (wet only, Dry off), the
// bits of the block path whatever the blocks, and the switch between the
// voices.

#include "analysis/Audio.h"
#include "analysis/DecayAnalysis.h"
#include "analysis/SoundMeasures.h"
#include "analysis/Spectrum.h"
#include "core/FactoryPresets.h"
#include "engine/Corvalen.h"
#include "engine/Parameters.h"
#include "engine/Settings.h"
#include "engine/Stages.h"
#include "tests/engine/VoiceMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvalen {
namespace {

// Factory presets by place: 0 is program 0 of the design.
constexpr int kProgram0 = 0, kSmallRoom = 3, kLiveRoom = 7, kCathedral = 18;

struct Voice {
    int preset = kProgram0;
    std::int32_t rate = 48000;
    double modulation = 0.0;
    double bassDecay = 1.0;
    bool dense = true;
    // A room of this many metres in place of the preset's, where not 0.
    double metres = 0.0;
};

std::unique_ptr<Corvalen> Engine(const Voice& v, Motion motion = Motion::kExact)
{
    auto engine = std::make_unique<Corvalen>(v.rate, motion);
    Settings settings = FactoryPresetSettings(v.preset);
    settings.values[kDryLevel] = 0.0f;
    if (v.metres > 0.0)
        settings.values[kRoomSize] = static_cast<float>(std::sqrt(v.metres / kMaxRoomSize));
    Tune(*engine, settings);
    engine->SetDense(v.dense);
    engine->SetModulation(v.modulation);
    engine->SetBassDecay(v.bassDecay);
    return engine;
}

analysis::Audio ImpulseResponse(const Voice& v, double seconds)
{
    auto engine = Engine(v);
    std::vector<float> impulse(static_cast<std::size_t>(seconds * v.rate));
    impulse[0] = 1.0f;
    return test::RenderBoth(*engine, impulse, v.rate);
}

struct Measured {
    analysis::DecayReport decay;
    analysis::SoundReport sound;
};

Measured Measure(const Voice& v, double seconds)
{
    const analysis::Audio audio = ImpulseResponse(v, seconds);
    Measured m{analysis::AnalyzeDecay(audio), {}};
    m.sound = analysis::MeasureSound(audio, m.decay);
    return m;
}

TEST(DenseVoice, BuildsUpAsDenseAsNoiseEarlyAndHasNoImageNorDc)
{
    struct Case {
        const char* name;
        int preset;
        double seconds;
    };
    for (const Case& c : {Case{"program 0", kProgram0, 3.0}, Case{"Cathedral", kCathedral, 10.0}}) {
        SCOPED_TRACE(c.name);
        const Measured m = Measure({c.preset}, c.seconds);
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(side == 0 ? "left" : "right");
            const analysis::ChannelSound& channel = m.sound.channels[side];
            ASSERT_TRUE(channel.echoDensity.reaches09 && channel.echoDensity.reaches10);
            EXPECT_LE(*channel.echoDensity.reaches09, 0.020);
            EXPECT_LE(*channel.echoDensity.reaches10, 0.050);
            ASSERT_TRUE(channel.dcUnderMidbandDb);
            EXPECT_GE(*channel.dcUnderMidbandDb, 40.0);
        }
        if (c.preset == kProgram0) {
            ASSERT_TRUE(m.sound.iacc && m.sound.iacc->early && m.sound.iacc->late);
            EXPECT_LE(*m.sound.iacc->early, 0.10);
            EXPECT_LE(*m.sound.iacc->late, 0.05);
        }
    }
}

TEST(DenseVoice, SmallRoomsRingLessWithModulation)
{
    struct Case {
        const char* name;
        int preset;
        double mostColorationDb;
    };
    for (const Case& c : {Case{"Small Room", kSmallRoom, 12.0}, Case{"Live Room", kLiveRoom, 10.0}}) {
        SCOPED_TRACE(c.name);
        const Measured m = Measure({c.preset, 48000, 0.5}, 2.0);
        for (const analysis::ChannelSound& channel : m.sound.channels) {
            ASSERT_TRUE(channel.coloration);
            EXPECT_LE(*channel.coloration, c.mostColorationDb);
        }
    }
}

TEST(DenseVoice, ModulationLeavesAHeldToneItsPitch)
{
    for (const int preset : {kProgram0, kLiveRoom}) {
        SCOPED_TRACE(preset);
        EXPECT_GE(test::HeldToneShare(*Engine({preset, 48000, 0.5}), 48000), 0.80);
    }
}

TEST(DenseVoice, OctaveDecaysAreTheSameAtEveryRate)
{
    const Measured at48 = Measure({kProgram0, 48000}, 6.0);
    for (const std::int32_t rate : {96000, 192000}) {
        SCOPED_TRACE(rate);
        const Measured m = Measure({kProgram0, rate}, 6.0);
        for (const analysis::BandDecay& band : at48.decay.bands) {
            SCOPED_TRACE(band.centreHz);
            const auto same = std::find_if(m.decay.bands.begin(), m.decay.bands.end(),
                                           [&](const analysis::BandDecay& b) { return b.centreHz == band.centreHz; });
            ASSERT_NE(same, m.decay.bands.end());
            ASSERT_TRUE(band.t30 && same->t30);
            EXPECT_NEAR(*same->t30 / *band.t30, 1.0, 0.05);
        }
    }
}

TEST(DenseVoice, BassDecayLengthensTheLows)
{
    struct Case {
        double bassDecay;
        double least, most;
    };
    for (const Case& c : {Case{1.0, 0.95, 1.07}, Case{1.3, 1.15, 1.35}, Case{0.7, 0.70, 0.92}}) {
        SCOPED_TRACE(c.bassDecay);
        const Measured m = Measure({kProgram0, 48000, 0.0, c.bassDecay}, 7.0);
        ASSERT_TRUE(m.sound.bassRatio);
        EXPECT_GE(*m.sound.bassRatio, c.least);
        EXPECT_LE(*m.sound.bassRatio, c.most);
    }
}

// Presets and `fit` rely on the broadband T30 following Time: where the
// design's voice keeps within 10 % of it, the dense voice does too.
TEST(DenseVoice, DecaysInTimeWhereTheDesignsVoiceDoes)
{
    for (const int preset : {kProgram0, kSmallRoom, kLiveRoom, 10, 14}) {
        SCOPED_TRACE(preset);
        auto engine = Engine({preset});
        const double seconds = 2.0 * engine->Inspect().reverbTime + 0.5;
        Voice design{preset};
        design.dense = false;
        const Measured d = Measure(design, seconds);
        const Measured m = Measure({preset}, seconds);
        ASSERT_TRUE(d.decay.broadband.t30 && m.decay.broadband.t30);
        const double reverbTime = engine->Inspect().reverbTime;
        if (std::abs(*d.decay.broadband.t30 / reverbTime - 1.0) <= 0.10) {
            EXPECT_NEAR(*m.decay.broadband.t30 / reverbTime, 1.0, 0.10);
        }
        // And never far from the design's own, wherever that lies.
        EXPECT_NEAR(*m.decay.broadband.t30 / *d.decay.broadband.t30, 1.0, 0.10);
    }
}

std::vector<float> Noise(std::size_t n)
{
    std::vector<float> x(n);
    std::uint32_t state = 12345;
    for (float& v : x) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<std::int32_t>(state >> 8) - (1 << 23)) / static_cast<float>(1 << 23);
    }
    return x;
}

// The host's blocks of every size from 1 to 1021 frames in a ragged row.
void PerformInRaggedBlocks(Corvalen& engine, const std::vector<float>& in, std::vector<float>& left,
                           std::vector<float>& right)
{
    for (std::size_t k = 0, step = 1; k < in.size(); step = step * 7 % 1021 + 1) {
        const auto n = static_cast<std::int32_t>(std::min(step, in.size() - k));
        engine.PerformDSPLoop(&in[k], &in[k], &left[k], &right[k], n);
        k += static_cast<std::size_t>(n);
    }
}

// The same bits whatever the host's blocks, and frame by frame through Do.
TEST(DenseVoice, GivesTheSameBitsInAnyBlocks)
{
    const std::vector<float> in = Noise(48000);
    for (const double modulation : {0.0, 0.7}) {
        SCOPED_TRACE(modulation);
        const Voice v{kLiveRoom, 48000, modulation, 1.3};
        auto whole = Engine(v);
        std::vector<float> l1(in.size()), r1(in.size()), l2(in.size()), r2(in.size()), l3(in.size()), r3(in.size());
        whole->PerformDSPLoop(in.data(), in.data(), l1.data(), r1.data(), static_cast<std::int32_t>(in.size()));
        auto split = Engine(v);
        PerformInRaggedBlocks(*split, in, l2, r2);
        auto frames = Engine(v);
        const float wet = frames->Inspect().tuned.wetGain;
        for (std::size_t k = 0; k < in.size(); ++k) {
            frames->Do(in[k] + 0.5f * in[k], &l3[k], &r3[k]);
            l3[k] *= wet;
            r3[k] *= wet;
        }
        EXPECT_EQ(l1, l2);
        EXPECT_EQ(r1, r2);
        EXPECT_EQ(l1, l3);
        EXPECT_EQ(r1, r3);
    }
}

// The block path's stages, each instruction set's, give the bits of the
// voice's own portable code, in small and large rooms, modulated or not,
// shelved or not, whatever the host's blocks: long enough that every
// line's ring ends under its reads and its writes, in rooms so small that a
// stretch is a few vectors and a few frames, the stages' vectors meeting
// their rings' ends at every frame and leaving scalar frames after them.
TEST(DenseVoice, GivesTheSameBitsWithEveryStages)
{
    const std::vector<float> in = Noise(60000);
    std::vector<const Stages*> stages;
#if CORVALEN_X86_SIMD
    stages.push_back(&kSse2Stages);
#endif
#if CORVALEN_AVX2_STAGES
    if (BestStages() == &kAvx2Stages)
        stages.push_back(&kAvx2Stages);
#endif
    if (stages.empty())
        GTEST_SKIP() << "this target builds no stages";
    struct Case {
        int preset;
        double modulation, bassDecay, metres;
    };
    for (const Case& c : {Case{kSmallRoom, 0.0, 1.0, 0.0}, Case{kLiveRoom, 0.7, 1.3, 0.0}, Case{kCathedral, 0.5, 0.7, 0.0},
                          Case{kLiveRoom, 0.0, 1.4, 1.0}, Case{kLiveRoom, 1.0, 1.6, 1.0}, Case{kSmallRoom, 0.3, 0.8, 2.5}}) {
        SCOPED_TRACE(testing::Message() << "preset " << c.preset << ", " << c.metres << " m");
        const Voice v{c.preset, 44100, c.modulation, c.bassDecay, true, c.metres};
        auto portable = Engine(v);
        portable->UseStages(nullptr);
        std::vector<float> l1(in.size()), r1(in.size());
        portable->PerformDSPLoop(in.data(), in.data(), l1.data(), r1.data(), static_cast<std::int32_t>(in.size()));
        for (const Stages* s : stages) {
            SCOPED_TRACE(s->name);
            auto staged = Engine(v);
            staged->UseStages(s);
            std::vector<float> l2(in.size()), r2(in.size());
            PerformInRaggedBlocks(*staged, in, l2, r2);
            EXPECT_EQ(l1, l2);
            EXPECT_EQ(r1, r2);
        }
    }
}

// Hosts may hand outputs that are the inputs, or overlap them: the same
// bits as with buffers apart, the dry signal mixed in included.
TEST(DenseVoice, GivesTheSameBitsWhereOutputsOverlapInputs)
{
    constexpr std::size_t kFrames = 5000;
    const std::vector<float> noise = Noise(2 * kFrames);
    const auto engine = [] {
        auto e = std::make_unique<Corvalen>(48000);
        Tune(*e, FactoryPresetSettings(kLiveRoom));
        e->SetDense(true);
        e->SetModulation(0.5);
        return e;
    };
    const std::vector<float> inL(noise.begin(), noise.begin() + kFrames), inR(noise.begin() + kFrames, noise.end());
    std::vector<float> l(kFrames), r(kFrames);
    engine()->PerformDSPLoop(inL.data(), inR.data(), l.data(), r.data(), static_cast<std::int32_t>(kFrames));
    ASSERT_GT(engine()->Inspect().tuned.dryGain, 0.0f);
    // Where in one buffer each side's input and output start.
    struct Case {
        const char* name;
        std::size_t inL, inR, outL, outR;
    };
    for (const Case& c : {Case{"in place", 0, kFrames, 0, kFrames}, Case{"crossed", 0, kFrames, kFrames, 0},
                          Case{"a frame behind", 1, kFrames + 2, 0, kFrames + 1}}) {
        SCOPED_TRACE(c.name);
        std::vector<float> buffer(2 * kFrames + 2);
        std::copy(inL.begin(), inL.end(), buffer.begin() + static_cast<std::ptrdiff_t>(c.inL));
        std::copy(inR.begin(), inR.end(), buffer.begin() + static_cast<std::ptrdiff_t>(c.inR));
        float* const b = buffer.data();
        engine()->PerformDSPLoop(b + c.inL, b + c.inR, b + c.outL, b + c.outR, static_cast<std::int32_t>(kFrames));
        EXPECT_EQ(std::vector<float>(b + c.outL, b + c.outL + kFrames), l);
        EXPECT_EQ(std::vector<float>(b + c.outR, b + c.outR + kFrames), r);
    }
}

// A tuning at the ends of the controls' ranges, set on a running engine.
struct Extreme {
    float metres, seconds, bassDecay, damping;
};

void SetExtreme(Corvalen& engine, const Extreme& x)
{
    engine.SetRoomSize(std::sqrt(x.metres / kMaxRoomSize));
    engine.SetReverbTime(std::sqrt((x.seconds - kReverbTimeAtZero) / (kReverbTimeAtOne - kReverbTimeAtZero)));
    engine.SetBassDecay(x.bassDecay);
    engine.SetDamping(x.damping);
}

// The larger of a run's two sides' largest magnitudes; infinite where a
// sample is not finite.
float Peak(const std::vector<float>& left, const std::vector<float>& right)
{
    float most = 0.0f;
    for (const std::vector<float>* side : {&left, &right})
        for (const float x : *side)
            most = std::isfinite(x) ? std::max(most, std::abs(x)) : INFINITY;
    return most;
}

// Noise through the exact engine, tuned to `from` and then, from the
// middle on, to `to` (or `from` throughout where `to` is null): its peak.
float PeakThrough(const std::vector<float>& in, const Extreme& from, const Extreme* to, const Stages* stages)
{
    auto engine = Engine({kProgram0});
    engine->UseStages(stages);
    SetExtreme(*engine, from);
    std::vector<float> left(in.size()), right(in.size());
    const std::size_t half = in.size() / 2;
    engine->PerformDSPLoop(in.data(), in.data(), left.data(), right.data(), static_cast<std::int32_t>(half));
    if (to)
        SetExtreme(*engine, *to);
    engine->PerformDSPLoop(&in[half], &in[half], &left[half], &right[half], static_cast<std::int32_t>(in.size() - half));
    return Peak(left, right);
}

// The exact engine jumps from one tuning to the next: the lines' states,
// built under the old gains, meet the new ones at once. Between the ends
// of every control's range, each way, the output stays finite and within
// a little of the louder of the two tunings held throughout, with the
// block path's stages and with the voice's own code.
TEST(DenseVoice, JumpsBetweenExtremeTuningsStayBounded)
{
    const std::vector<float> in = Noise(72000);
    const Stages* const stages[] = {BestStages(), nullptr};
    struct Case {
        Extreme a, b;
    };
    const Case cases[] = {
        {{300, 129, 2, 0.5}, {300, 0.1, 2, 0.5}},   {{27, 0.1, 2, 0.0}, {300, 0.1, 2, 1.0}},
        {{27, 0.1, 0.5, 0.0}, {300, 0.1, 0.5, 1.0}}, {{1, 129, 0.5, 0.0}, {300, 0.1, 2, 0.0}},
        {{300, 129, 0.5, 1.0}, {300, 0.1, 2, 0.0}}, {{1, 0.1, 2, 1.0}, {300, 129, 0.5, 0.0}},
        {{27, 129, 2, 0.0}, {1, 0.1, 0.5, 1.0}},    {{300, 129, 2, 0.0}, {27, 0.1, 2, 1.0}},
    };
    for (const Case& c : cases)
        for (const bool forth : {true, false})
            for (const Stages* s : stages) {
                const Extreme& from = forth ? c.a : c.b;
                const Extreme& to = forth ? c.b : c.a;
                SCOPED_TRACE(testing::Message() << from.metres << " m, " << from.seconds << " s, bass "
                                                << from.bassDecay << ", damp " << from.damping << " to " << to.metres
                                                << " m, " << to.seconds << " s, bass " << to.bassDecay << ", damp "
                                                << to.damping << ", " << (s ? s->name : "no") << " stages");
                const float steady = std::max(PeakThrough(in, from, nullptr, s), PeakThrough(in, to, nullptr, s));
                const float jumped = PeakThrough(in, from, &to, s);
                ASSERT_TRUE(std::isfinite(jumped));
                EXPECT_LE(jumped, 2.0f * steady) << "steady " << steady;
            }
}

// The largest step between neighbouring samples in [from, to).
float LargestStep(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    float most = 0.0f;
    for (std::size_t k = from + 1; k < to; ++k)
        most = std::max(most, std::abs(x[k] - x[k - 1]));
    return most;
}

// A low tone through the wet voice: switched while playing, the smooth
// engine fades from one voice to the other with no step larger than the
// tone's own; the exact engine switches at once, and the step shows.
TEST(DenseVoice, SwitchingWhilePlayingCrossfadesInTheSmoothMode)
{
    constexpr std::int32_t kRate = 48000;
    std::vector<float> tone(kRate * 2);
    for (std::size_t k = 0; k < tone.size(); ++k)
        tone[k] = 0.5f * static_cast<float>(std::sin(6.283185307179586 * 60.0 * static_cast<double>(k) / kRate));
    struct Case {
        Motion motion;
        bool denseFirst;
    };
    for (const Case& c : {Case{Motion::kSmooth, false}, Case{Motion::kSmooth, true}, Case{Motion::kExact, false}}) {
        SCOPED_TRACE(std::string(c.motion == Motion::kSmooth ? "smooth" : "exact") + (c.denseFirst ? ", off" : ", on"));
        Voice v{kLiveRoom};
        v.dense = c.denseFirst;
        auto engine = Engine(v, c.motion);
        std::vector<float> left(tone.size()), right(tone.size());
        const std::size_t half = tone.size() / 2;
        engine->PerformDSPLoop(tone.data(), tone.data(), left.data(), right.data(), static_cast<std::int32_t>(half));
        engine->SetDense(!c.denseFirst);
        engine->PerformDSPLoop(&tone[half], &tone[half], &left[half], &right[half],
                               static_cast<std::int32_t>(tone.size() - half));
        EXPECT_EQ(engine->DenseEngaged(), !c.denseFirst);
        const float steady = std::max(LargestStep(left, half / 2, half), LargestStep(left, tone.size() - half / 2, tone.size()));
        const float across = LargestStep(left, half - 1, half + kRate / 10);
        if (c.motion == Motion::kSmooth)
            EXPECT_LE(across, 1.5f * steady);
        else
            EXPECT_GT(across, 3.0f * steady);
    }
}

// Off as built, the dense voice is never run: the design's bits, and a
// flush after it was on brings them back.
TEST(DenseVoice, OffGivesTheDesignsBitsEvenAfterItWasOn)
{
    const std::vector<float> in = Noise(24000);
    Voice v{kProgram0};
    v.dense = false;
    auto plain = Engine(v);
    auto used = Engine(v);
    used->SetDense(true);
    used->SetModulation(0.5);
    std::vector<float> l1(in.size()), r1(in.size()), l2(in.size()), r2(in.size());
    used->PerformDSPLoop(in.data(), in.data(), l2.data(), r2.data(), static_cast<std::int32_t>(in.size()));
    used->SetDense(false);
    used->SetModulation(0.0);
    used->Flush();
    EXPECT_FALSE(used->DenseEngaged());
    plain->PerformDSPLoop(in.data(), in.data(), l1.data(), r1.data(), static_cast<std::int32_t>(in.size()));
    used->PerformDSPLoop(in.data(), in.data(), l2.data(), r2.data(), static_cast<std::int32_t>(in.size()));
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(r1, r2);
}

// With the dry apart (the mix controls' bus mixes it back in), the dense
// voice gives its wet alone, as with Dry off.
TEST(DenseVoice, LeavesTheDryToTheBusWhenItIsApart)
{
    const std::vector<float> in = Noise(6000);
    auto dryOff = Engine({kLiveRoom});
    auto apart = std::make_unique<Corvalen>(48000);
    Tune(*apart, FactoryPresetSettings(kLiveRoom));
    apart->SetDense(true);
    apart->SetDryApart(true);
    std::vector<float> l1(in.size()), r1(in.size()), l2(in.size()), r2(in.size());
    dryOff->PerformDSPLoop(in.data(), in.data(), l1.data(), r1.data(), static_cast<std::int32_t>(in.size()));
    apart->PerformDSPLoop(in.data(), in.data(), l2.data(), r2.data(), static_cast<std::int32_t>(in.size()));
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(r1, r2);
}

} // namespace
} // namespace corvalen
