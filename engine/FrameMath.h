#pragma once

#include "engine/SanitizeSample.h"

namespace corvalen {

// The arithmetic of one frame, written once: the elements (and so Do) and
// the block path's scalar tails call these, and the block path's vector
// lanes compute the same operations in the same order. Every function here
// is compiled for the baseline instruction set wherever it is used, so no
// inline code crosses instruction sets.

// The mono feed: the right input enters at half weight.
inline float MonoFeed(float left, float right) { return left + 0.5f * right; }

// A one-pole lowpass in two halves: the block path weighs the inputs of a
// whole stretch first and then runs the recursion, the only serial part.
inline float OnePoleShare(float coefficient, float input) { return (1.0f - coefficient) * input; }
inline float OnePoleStep(float coefficient, float state, float share) { return coefficient * state + share; }

// Schroeder allpass on the slot that holds w[n-N]: w[n] = x[n] - g w[n-N]
// goes into the slot, sanitized, and y[n] = w[n-N] + g w[n] comes out.
inline float AllpassStep(float* memory, float coefficient, float input)
{
    const float old = *memory;
    const float w = SanitizeSample(input - coefficient * old);
    *memory = w;
    return old + coefficient * w;
}

// The orthogonal mix of the four feedback lines (a Hadamard matrix / 2).
// In and out may be the same array.
inline void FeedbackMatrix(const float in[4], float out[4])
{
    const float a = in[0], b = in[1], c = in[2], d = in[3];
    out[0] = 0.5f * (a + b - c - d);
    out[1] = 0.5f * (a - b - c + d);
    out[2] = 0.5f * (-a + b - c + d);
    out[3] = 0.5f * (a + b + c + d);
}

// What both output chains take: late and early terms of alternating sign,
// then the direct early term of the feed itself.
inline float OutputSum(const float late[4], const float early[4], float tailGain, float earlyGain, float feed)
{
    float sum = 0.0f;
    sum += tailGain * late[0] + earlyGain * early[0];
    sum -= tailGain * late[1] + earlyGain * early[1];
    sum += tailGain * late[2] + earlyGain * early[2];
    sum -= tailGain * late[3] + earlyGain * early[3];
    return sum + earlyGain * feed;
}

// `weight` of the way from a to b, as the smooth mode moves every gain and
// coefficient: a at 0, exactly b at 1.
inline float Mix(float a, float b, float weight) { return (1.0f - weight) * a + weight * b; }

// One output sample of a channel.
inline float DryWet(float dryGain, float dry, float wetGain, float wet) { return dryGain * dry + wetGain * wet; }

} // namespace corvalen
