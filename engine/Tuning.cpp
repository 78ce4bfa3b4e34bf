#include "Corvalen.h"

#include "FpMode.h"
#include "PortableMath.h"
#include "TuningMath.h"

#include <cmath>

namespace corvalen {
namespace {

constexpr float kMinReverbTime = 0.1f;
constexpr double kMaxReverbTime = 360.0;
constexpr float kMinLevelDb = -90.0f;
constexpr float kDbToExponent = 0.05f;

} // namespace

void Corvalen::UpdateFdnGains()
{
    const double a = static_cast<float>(alpha);
    for (int i = 0; i < 4; ++i)
        fdnGains[i] = static_cast<float>(-Pow(a, fdnLengths[i]));
}

void Corvalen::SetRoomSize(double value)
{
    const TuningFpMode mode;
    roomSizeParam = static_cast<float>(value);
    const double s = maxRoomSize * (value * value);
    if (s <= 1.0 || !std::isfinite(s))
        roomSize = 1.0f;
    else if (s > maxRoomSize)
        roomSize = maxRoomSize;
    else
        roomSize = static_cast<float>(s);

    const double product = LargestDelayProduct(roomSize, sampleRate);
    largestDelay = static_cast<float>(product);
    fdnLengths[0] = RoundHalfEven(product);
    for (int i = 1; i < 4; ++i)
        fdnLengths[i] = RoundHalfEven(static_cast<double>(largestDelay) * kFdnRatios[i]);
    UpdateFdnGains();

    // The tap gains take the decay in force now; a later reverb-time
    // change leaves them alone until the room is set again.
    const double a = static_cast<float>(alpha);
    for (int i = 0; i < 4; ++i) {
        tapLengths[i] = TuningTapLength(largestDelay, i);
        tapGains[i] = static_cast<float>(Pow(a, tapLengths[i]));
    }
}

void Corvalen::SetReverbTime(double value)
{
    const TuningFpMode mode;
    // A NaN would reach alpha and every feedback gain and never leave.
    if (std::isnan(value))
        return;
    reverbTimeParam = static_cast<float>(value);
    const double v2 = value * value;
    const double t = (1.0 - v2) * 0.1 + v2 * 360.0;
    // An infinite value makes t NaN (inf - inf): it means "as long as possible".
    if (t > kMaxReverbTime || std::isnan(t))
        reverbTime = static_cast<float>(kMaxReverbTime);
    else if (t < kMinReverbTime)
        reverbTime = kMinReverbTime;
    else
        reverbTime = static_cast<float>(t);

    const float exponent = static_cast<float>(1.0 / (static_cast<double>(sampleRate) * reverbTime));
    alpha = static_cast<float>(Pow(static_cast<double>(0.001f), exponent));
    UpdateFdnGains();
}

void Corvalen::SetDamping(double value)
{
    const TuningFpMode mode;
    if (std::isnan(value))
        return;
    fdnDamping = static_cast<float>(value > 1.0 ? 1.0 : value < 0.0 ? 0.0 : value);
    for (auto& damper : fdnDampers)
        damper->coefficient = fdnDamping;
}

void Corvalen::SetInputBandwidth(double value)
{
    const TuningFpMode mode;
    if (std::isnan(value))
        return;
    inputBandwidth = static_cast<float>(value > 1.0 ? 1.0 : value < 0.0 ? 0.0 : value);
    inputDamper->coefficient = 1.0f - inputBandwidth;
}

void Corvalen::SetLevel(double value, float& param, float& gain)
{
    const TuningFpMode mode;
    param = static_cast<float>(value);
    float level = static_cast<float>((1.0 - value) * -90.0);
    if (level > 0.0f)
        level = 0.0f;
    else if (level < kMinLevelDb)
        level = kMinLevelDb;
    // -90 dB, and NaN, cut the signal off completely.
    if (level > kMinLevelDb)
        gain = static_cast<float>(Pow(10.0, static_cast<double>(level) * kDbToExponent));
    else
        gain = 0.0f;
}

void Corvalen::SetDryLevel(double value) { SetLevel(value, dryParam, dryGain); }
void Corvalen::SetWetLevel(double value) { SetLevel(value, wetParam, wetGain); }
void Corvalen::SetEarlyLevel(double value) { SetLevel(value, earlyParam, earlyGain); }
void Corvalen::SetTailLevel(double value) { SetLevel(value, tailParam, tailGain); }

} // namespace corvalen
