// After any host sequence, rate 44100, a fresh instance's bank chunk and a
// switch off and on must leave the instance sounding exactly like a fresh
// one treated alike. The chunk, because the parameters alone do not say
// everything the sound depends on: the tap gains keep the decay in force at
// the last room-size change. The cases are sequences the fuzz target found
// or that reach the same code (fuzz/HostSequenceFuzzer.cpp checks this after
// every input).

#include "hosts/vst2/Host.h"
#include "formats/vst2/PluginEntry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <vector>

namespace {

constexpr int kFrames = 16384;
constexpr int kBlock = 256;

std::vector<float> Process(vst2::Effect& fx, float firstLeft, int frames)
{
    std::vector<float> inL(kBlock, 0.0f), inR(kBlock, 0.0f), outL(kBlock), outR(kBlock);
    std::vector<float> both;
    inL[0] = firstLeft;
    for (int done = 0; done < frames; done += kBlock) {
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        fx.processReplacing(inputs, outputs, kBlock);
        inL[0] = 0.0f;
        both.insert(both.end(), outL.begin(), outL.end());
        both.insert(both.end(), outR.begin(), outR.end());
    }
    return both;
}

const std::vector<std::uint8_t>& FreshBank()
{
    static const std::vector<std::uint8_t> bank = [] {
        vst2::Effect fresh(CorvalenPluginMain);
        return fresh.chunk(false);
    }();
    return bank;
}

std::vector<float> SettledImpulseResponse(vst2::Effect& fx)
{
    fx.setSampleRate(44100.0f);
    EXPECT_EQ(fx.setChunk(FreshBank(), false), 1);
    fx.suspend();
    fx.resume();
    return Process(fx, 1.0f, kFrames);
}

struct Sequence {
    const char* name;
    std::function<void(vst2::Effect&)> play;
};

void RunAt(vst2::Effect& fx, float rate)
{
    fx.setSampleRate(rate);
    fx.resume();
    Process(fx, 0.5f, 1024);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

const Sequence kSequences[] = {
    // Found by the fuzz target: the engine rebuilt for 48000 and then for
    // 44100 kept its constructor's decay in the tap gains.
    {"RateRoundTrip48000", [](vst2::Effect& fx) { RunAt(fx, 48000.0f); }},
    {"RateRoundTripLowest", [](vst2::Effect& fx) { RunAt(fx, 8000.0f); }},
    {"RateRoundTripHighest", [](vst2::Effect& fx) { RunAt(fx, 384000.0f); }},
    {"RatesOutOfRange", [](vst2::Effect& fx) {
         for (float rate : {0.0f, -44100.0f, 7999.0f, 384001.0f, 1e30f, kInf, kNaN})
             RunAt(fx, rate);
     }},
    {"RateChangedWhileReverbTimeChanged", [](vst2::Effect& fx) {
         fx.setParameter(1, 1.0f);
         RunAt(fx, 96000.0f);
         fx.setParameter(0, 0.1f);
         fx.setParameter(1, 0.0f);
         RunAt(fx, 22050.0f);
     }},
    {"ParametersNonFinite", [](vst2::Effect& fx) {
         for (int i = 0; i < 8; ++i)
             fx.setParameter(i, i % 2 ? kNaN : -kInf);
         Process(fx, 1e30f, 2048);
     }},
    {"ParametersFarOutOfRange", [](vst2::Effect& fx) {
         for (int i = 0; i < 8; ++i)
             fx.setParameter(i, i % 2 ? 1e30f : -1e30f);
         RunAt(fx, 48000.0f);
     }},
    {"RefusedAndTakenChunks", [](vst2::Effect& fx) {
         fx.setParameter(1, 0.7f);
         fx.setParameter(0, 0.2f);
         std::vector<std::uint8_t> bank = fx.chunk(false);
         RunAt(fx, 96000.0f);
         fx.setChunk(bank, false);
         bank.resize(bank.size() - 1);
         fx.setChunk(bank, false);
         fx.setChunk(std::vector<std::uint8_t>(4000, 0xff), true);
         Process(fx, 0.5f, 1024);
     }},
};

void PrintTo(const Sequence& sequence, std::ostream* out) { *out << sequence.name; }

class LastingDamage : public ::testing::TestWithParam<Sequence> {};

TEST_P(LastingDamage, SettledInstanceSoundsLikeAFreshOne)
{
    vst2::Effect fresh(CorvalenPluginMain);
    const std::vector<float> expected = SettledImpulseResponse(fresh);

    vst2::Effect fx(CorvalenPluginMain);
    GetParam().play(fx);
    const std::vector<float> got = SettledImpulseResponse(fx);

    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], expected[i]) << "at sample " << i % kBlock + kBlock * (i / (2 * kBlock))
                                       << (i / kBlock % 2 ? " right" : " left");
}

INSTANTIATE_TEST_SUITE_P(Robust, LastingDamage, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<Sequence>& info) { return info.param.name; });

} // namespace
