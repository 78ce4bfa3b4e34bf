#pragma once

#include "SanitizeSample.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace corvalen {

// Schroeder allpass of delay `size` and gain `coefficient`:
//   w[n] = x[n] - g w[n-N],  y[n] = w[n-N] + g w[n].
// The buffer holds w, never y, so the guard on w keeps it clean.
class Diffuser {
public:
    Diffuser(std::int32_t size, float coefficient)
        : coefficient(coefficient), size(size), buffer(new float[size]())
    {
    }
    Diffuser(const Diffuser&) = delete;
    Diffuser& operator=(const Diffuser&) = delete;

    float Process(float input)
    {
        const float old = buffer[index];
        const float w = SanitizeSample(input - coefficient * old);
        buffer[index] = w;
        if (++index == size)
            index = 0;
        return old + coefficient * w;
    }

    void Zero() { std::fill_n(buffer.get(), size, 0.0f); }

    float coefficient;
    std::int32_t index = 0;
    std::int32_t size;
    std::unique_ptr<float[]> buffer;
};

} // namespace corvalen
