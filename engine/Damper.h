#pragma once

#include "engine/FrameMath.h"

namespace corvalen {

// One-pole lowpass: the coefficient weights the old state, its complement
// the input. Its output is its state. The state is deliberately unguarded;
// the engine keeps non-finite values away from it.
class Damper {
public:
    explicit Damper(float coefficient) : coefficient(coefficient) {}
    Damper(const Damper&) = delete;
    Damper& operator=(const Damper&) = delete;

    float Process(float input) { return Process(input, coefficient); }

    // With a coefficient of the moment instead, as a fade ramps it.
    float Process(float input, float coefficientNow)
    {
        state = OnePoleStep(coefficientNow, state, OnePoleShare(coefficientNow, input));
        return state;
    }

    void Zero() { state = 0.0f; }

    float coefficient;
    float state = 0.0f;
};

} // namespace corvalen
