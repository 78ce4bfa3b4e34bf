#pragma once

#include "FrameMath.h"
#include "Inspection.h"
#include "Ring.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace corvalen {

// Schroeder allpass of delay `size` and gain `coefficient` (AllpassStep).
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
        const float y = AllpassStep(&buffer[index], coefficient, input);
        if (++index == size)
            index = 0;
        return y;
    }

    // For the block path: the ring at the slot Process uses next, and the
    // position a stage has left it at.
    AllpassRing Head() const { return {{buffer.get(), size, index}, coefficient}; }
    void Resume(const AllpassRing& head) { index = head.ring.slot; }

    void Zero() { std::fill_n(buffer.get(), size, 0.0f); }

    Element View() const { return {{buffer.get(), size, index}, coefficient}; }

private:
    float coefficient;
    std::int32_t index = 0;
    std::int32_t size;
    std::unique_ptr<float[]> buffer;
};

} // namespace corvalen
