#include "Corvalen.h"

#include <cmath>

namespace corvalen {
namespace {

constexpr float kInputLimit = 100000.0f;

// Non-finite, subnormal and absurdly loud feeds become silence before
// they can reach any memory of the reverb.
inline float GuardInput(float x)
{
    const std::uint32_t exponent = FloatBits(x) & kExponentMask;
    if (exponent == kExponentMask || (exponent == 0 && x != 0.0f) || std::fabs(x) > kInputLimit)
        return 0.0f;
    return x;
}

} // namespace

void Corvalen::FdnMatrix(const float in[4], float out[4]) const
{
    const float a = in[0], b = in[1], c = in[2], d = in[3];
    out[0] = 0.5f * (a + b - c - d);
    out[1] = 0.5f * (a - b - c + d);
    out[2] = 0.5f * (-a + b - c + d);
    out[3] = 0.5f * (a + b + c + d);
}

void Corvalen::Do(float input, float* yl, float* yr)
{
    const float x = GuardInput(input);
    float z = inputDamper->Process(x);
    z = leftDiffusers[0]->Process(z);

    for (int i = 0; i < 4; ++i)
        tapOut[i] = tapGains[i] * tapDelay->Read(tapLengths[i]);
    tapDelay->Write(z);

    for (int i = 0; i < 4; ++i)
        fdnOut[i] = fdnDampers[i]->Process(fdnGains[i] * fdnDelays[i]->Read(fdnLengths[i]));

    float sum = 0.0f;
    sum += tailGain * fdnOut[0] + earlyGain * tapOut[0];
    sum -= tailGain * fdnOut[1] + earlyGain * tapOut[1];
    sum += tailGain * fdnOut[2] + earlyGain * tapOut[2];
    sum -= tailGain * fdnOut[3] + earlyGain * tapOut[3];
    sum += earlyGain * x;

    FdnMatrix(fdnOut, fdnMixed);
    for (int i = 0; i < 4; ++i)
        fdnDelays[i]->Write(fdnMixed[i] + tapOut[i]);

    *yl = leftDiffusers[3]->Process(leftDiffusers[2]->Process(leftDiffusers[1]->Process(sum)));
    *yr = rightDiffusers[3]->Process(rightDiffusers[2]->Process(rightDiffusers[1]->Process(sum)));
}

void Corvalen::PerformDSPLoop(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count)
{
    for (std::int32_t k = 0; k < count; ++k) {
        const float left = inL[k];
        const float right = inR[k];
        float yl, yr;
        Do(left + 0.5f * right, &yl, &yr);
        outL[k] = dryGain * left + wetGain * yl;
        outR[k] = dryGain * right + wetGain * yr;
    }
}

} // namespace corvalen
