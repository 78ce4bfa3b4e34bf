#pragma once

#include "FrameMath.h"
#include "Inspection.h"
#include "Ring.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace corvalen {

// Schroeder allpass of gain `coefficient` (AllpassStep) whose delay is its
// `length`: the first `length` slots of a buffer built `size` long. The
// buffer holds w, never y, so the guard on w keeps it clean.
class Diffuser {
public:
    Diffuser(std::int32_t size, float coefficient)
        : coefficient(coefficient), size(size), length(size), buffer(new float[size]())
    {
    }
    Diffuser(const Diffuser&) = delete;
    Diffuser& operator=(const Diffuser&) = delete;

    float Process(float input)
    {
        const float y = AllpassStep(&buffer[index], coefficient, input);
        if (++index == length)
            index = 0;
        return y;
    }

    // A new delay within the buffer, 1 to size slots, taking effect at
    // once: the slots it keeps keep their contents.
    void Fit(std::int32_t newLength)
    {
        length = std::clamp(newLength, std::int32_t{1}, size);
        if (index >= length)
            index = 0;
    }

    // For the block path: the ring at the slot Process uses next, and the
    // position a stage has left it at.
    AllpassRing Head() const { return {{buffer.get(), length, index}, coefficient}; }
    void Resume(const AllpassRing& head) { index = head.ring.slot; }

    void Zero() { std::fill_n(buffer.get(), size, 0.0f); }

    std::int32_t Size() const { return size; }
    std::int32_t Length() const { return length; }
    Element View() const { return {{buffer.get(), length, index}, coefficient}; }

private:
    float coefficient;
    std::int32_t index = 0;
    std::int32_t size;
    std::int32_t length;
    std::unique_ptr<float[]> buffer;
};

} // namespace corvalen
