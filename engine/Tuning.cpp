/*
 * Turns control values into the numbers the reverb runs on: line and tap lengths, feedback and tap
 * gains, damper coefficients and level gains. Room size sets the lengths and reverb time the
 * per-sample decay alpha; a feedback gain needs both, so either setter ends up recomputing those
 * gains. The setters do their arithmetic under TuningFpMode and overwrite the engine's fields
 * directly.
 */
#include "engine/Corvalen.h"

#include "engine/FpMode.h"
#include "engine/Parameters.h"
#include "engine/PortableMath.h"
#include "engine/TuningMath.h"

#include <cmath>

namespace corvalen {

const Logarithm& Corvalen::LogFor(double base)
{
    for (const Logarithm& log : decayLogs)
        if (log.base == base)
            return log;
    // On a miss the slot not written last is replaced, so the feedback decay and a differing tap
    // decay can both stay cached. A returned reference holds only until its slot is reused.
    newestLog ^= 1;
    decayLogs[newestLog] = LogarithmOf(base);
    return decayLogs[newestLog];
}

void Corvalen::UpdateFdnGains()
{
    const Logarithm& a = LogFor(static_cast<float>(alpha));
    // Raising alpha to the line's own length makes short and long lines decay at the same rate per
    // sample.
    for (int i = 0; i < 4; ++i)
        fdnGains[i] = -PowToFloat(a, fdnLengths[i]);
}

void Corvalen::SetRoomSize(double value)
{
    // The tap gains take the decay in force now; a later reverb-time
    // change leaves them alone until the room is set again.
    SetRoom(value, alpha);
}

void Corvalen::SetRoomWithDecay(double value, float tapDecayTime)
{
    // Needed here too, since the decay argument is computed before SetRoom sets its own mode.
    const TuningFpMode mode;
    SetRoom(value, std::isnan(tapDecayTime) ? BuiltDecayFactor(sampleRate) : DecayFactor(ReverbTimeFor(tapDecayTime)));
}

void Corvalen::SetRoom(double value, double tapDecay)
{
    const TuningFpMode mode;
    roomSizeParam = static_cast<float>(value);
    roomSize = RoomSizeFor(value);

    const double product = LargestDelayProduct(roomSize, sampleRate);
    largestDelay = static_cast<float>(product);
    // The longest line rounds the double product; the others scale its single-precision value.
    fdnLengths[0] = RoundHalfEven(product);
    for (int i = 1; i < 4; ++i)
        fdnLengths[i] = RoundHalfEven(static_cast<double>(largestDelay) * kLineRatiosSingle[i]);
    // Must follow the new lengths, which it reads.
    UpdateFdnGains();

    const Logarithm& a = LogFor(static_cast<float>(tapDecay));
    for (int i = 0; i < 4; ++i) {
        // With largestDelay 1000 the taps fall at 415, 305, 160 and 5.
        tapLengths[i] = TuningTapLength(largestDelay, i);
        tapGains[i] = PowToFloat(a, tapLengths[i]);
    }
    if (smallRooms)
        FitDiffusers();
}

double Corvalen::DecayFactor(float time) const
{
    // At 48000 Hz and 2 s this is 1/96000, so 96000 samples multiply up to the full decay.
    const float exponent = static_cast<float>(1.0 / (static_cast<double>(sampleRate) * time));
    return PowToFloat(sixtyDecibelsLog, exponent);
}

void Corvalen::SetReverbTime(double value)
{
    const TuningFpMode mode;
    // A NaN would reach alpha and every feedback gain and never leave.
    if (std::isnan(value))
        return;
    reverbTimeParam = static_cast<float>(value);
    reverbTime = ReverbTimeFor(value);
    alpha = DecayFactor(reverbTime);
    UpdateFdnGains();
}

void Corvalen::SetDamping(double value)
{
    const TuningFpMode mode;
    if (std::isnan(value))
        return;
    fdnDamping = UnitFraction(value);
    for (auto& damper : fdnDampers)
        damper->coefficient = fdnDamping;
}

void Corvalen::SetInputBandwidth(double value)
{
    const TuningFpMode mode;
    if (std::isnan(value))
        return;
    inputBandwidth = UnitFraction(value);
    // Full bandwidth gives 0, so the damper keeps nothing of its previous state.
    inputDamper->coefficient = 1.0f - inputBandwidth;
}

void Corvalen::SetLevel(double value, float& param, float& gain)
{
    const TuningFpMode mode;
    param = static_cast<float>(value);
    // -90 dB, and NaN, cut the signal off completely.
    gain = LevelGainFor(value);
}

void Corvalen::SetDryLevel(double value) { SetLevel(value, dryParam, dryGain); }
void Corvalen::SetWetLevel(double value) { SetLevel(value, wetParam, wetGain); }
void Corvalen::SetEarlyLevel(double value) { SetLevel(value, earlyParam, earlyGain); }
void Corvalen::SetTailLevel(double value) { SetLevel(value, tailParam, tailGain); }

} // namespace corvalen
