#include "Corvalen.h"

#include "FpMode.h"
#include "Parameters.h"
#include "PortableMath.h"
#include "Stages.h"
#include "TuningMath.h"

#include <algorithm>

namespace corvalen {
namespace {

constexpr double kSpeedOfSound = 340.0;
constexpr float kBuiltReverbTime = 60.0f;
constexpr std::int32_t kFdnHeadroom = 1000;
constexpr std::int32_t kMinTapLineSize = 44000;
constexpr double kFdnLengthRatios[4] = {1.0, 0.81649, 0.7071, 0.63245};
constexpr double kTapLengthRatios[4] = {0.41, 0.3, 0.155, 0.0};

std::int32_t Truncate(double value) { return static_cast<std::int32_t>(value); }

} // namespace

double Corvalen::BuiltDecayFactor(std::int32_t sampleRate)
{
    // Construction keeps a whole number of samples and the full double;
    // the tuning operations do neither (see SetReverbTime).
    const std::int32_t decaySamples = Truncate(static_cast<double>(sampleRate) * kBuiltReverbTime);
    return Pow(static_cast<double>(0.001f), 1.0 / decaySamples);
}

std::int32_t Corvalen::TapLineSize(std::int32_t sampleRate)
{
    // Tap lengths grow with the room, so the largest room gives the
    // longest. Up to about 121.7 kHz that fits in 44000 slots, the size
    // the reverb always had, so ordinary rates sound as they always did.
    const float largest = static_cast<float>(LargestDelayProduct(300.0f, sampleRate));
    return std::max(kMinTapLineSize, TuningTapLength(largest, 0));
}

Corvalen::Corvalen(std::int32_t sampleRate)
    : sampleRate(sampleRate),
      inputBandwidth(0.3f),
      dryGain(0.7f),
      wetGain(0.7f),
      tailGain(0.75f),
      earlyGain(0.05f),
      maxRoomSize(kMaxRoomSize),
      roomSize(100.0f),
      reverbTime(kBuiltReverbTime),
      fdnDamping(0.6f),
      stages(BestStages())
{
    const TuningFpMode mode;
    maxDelay = static_cast<float>(static_cast<double>(sampleRate) * maxRoomSize / kSpeedOfSound);
    largestDelay = static_cast<float>(static_cast<double>(sampleRate) * roomSize / kSpeedOfSound);

    inputDamper = std::make_unique<Damper>(static_cast<float>(1.0 - inputBandwidth));

    const std::int32_t fdnSize = Truncate(maxDelay) + kFdnHeadroom;
    for (auto& line : fdnDelays)
        line = std::make_unique<DelayLine>(fdnSize);
    for (auto& damper : fdnDampers)
        damper = std::make_unique<Damper>(fdnDamping);

    alpha = BuiltDecayFactor(sampleRate);

    const double alphaFloat = static_cast<float>(alpha);
    for (int j = 0; j < 4; ++j) {
        fdnLengths[j] = Truncate(static_cast<float>(largestDelay * kFdnLengthRatios[j]));
        fdnGains[j] = static_cast<float>(-Pow(alphaFloat, fdnLengths[j]));
    }

    // The diffusers are scaled once, from the shortest line of the
    // constructor's room, and keep their sizes whatever the room becomes.
    const float ratio = static_cast<float>(fdnLengths[3] / 1341.0);
    const float spread = 50.0f;
    const float spread2 = 3.0f * spread;
    const auto baseLengths = [&](float ma, float mb, std::int32_t out[4]) {
        const std::int32_t a = Truncate(spread * ma);
        const std::int32_t b = Truncate(spread2 * mb);
        const std::int32_t c = 210 + 159 + a;
        const std::int32_t d = 210 + 159 + 562 + b;
        out[0] = 210;
        out[1] = c - 210;
        out[2] = d - c;
        out[3] = 1341 - d;
    };
    std::int32_t left[4];
    std::int32_t right[4];
    baseLengths(0.125541f, 0.854046f, left);
    baseLengths(-0.568366f, -0.126815f, right);
    const float coefficients[4] = {0.75f, 0.75f, 0.625f, 0.625f};
    for (int j = 0; j < 4; ++j)
        leftDiffusers[j] = std::make_unique<Diffuser>(Truncate(left[j] * static_cast<double>(ratio)), coefficients[j]);
    for (int j = 1; j < 4; ++j)
        rightDiffusers[j] = std::make_unique<Diffuser>(Truncate(right[j] * static_cast<double>(ratio)), coefficients[j]);

    tapDelay = std::make_unique<DelayLine>(TapLineSize(sampleRate));
    for (int j = 0; j < 4; ++j) {
        tapLengths[j] = Truncate(5.0 + kTapLengthRatios[j] * largestDelay);
        tapGains[j] = static_cast<float>(Pow(alpha, tapLengths[j]));
    }
}

void Corvalen::Flush()
{
    inputDamper->Zero();
    for (int j = 0; j < 4; ++j) {
        fdnDelays[j]->Zero();
        fdnDampers[j]->Zero();
        leftDiffusers[j]->Zero();
        if (rightDiffusers[j])
            rightDiffusers[j]->Zero();
    }
    tapDelay->Zero();
}

void Corvalen::Clear()
{
    for (int j = 0; j < 4; ++j)
        for (std::int32_t n = 0; n < fdnLengths[j]; ++n)
            fdnDelays[j]->Write(0.0f);
}

} // namespace corvalen
