#pragma once

#include "engine/Inspection.h"
#include "engine/Ring.h"
#include "engine/SanitizeSample.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace corvalen {

// A circular buffer written once per sample and read at distances behind
// the write position: Read(d) gives the value written d writes ago.
class DelayLine {
public:
    explicit DelayLine(std::int32_t size)
        : size(size), buffer(new float[size]())
    {
    }
    DelayLine(const DelayLine&) = delete;
    DelayLine& operator=(const DelayLine&) = delete;

    // 1 <= distance <= size.
    float Read(std::int32_t distance) const { return buffer[SlotAt(distance)]; }

    void Write(float value)
    {
        buffer[index] = SanitizeSample(value);
        if (++index == size)
            index = 0;
    }

    // For the block path: the ring at the slot Read(distance) looks at now,
    // the ring at the slot Write fills next, and the position a stage that
    // wrote through Head() has left it at.
    Ring At(std::int32_t distance) const { return {buffer.get(), size, SlotAt(distance)}; }
    Ring Head() const { return {buffer.get(), size, index}; }
    void Resume(const Ring& head) { index = head.slot; }

    void Zero() { std::fill_n(buffer.get(), size, 0.0f); }

    std::int32_t Size() const { return size; }
    Memory View() const { return {buffer.get(), size, index}; }

private:
    std::int32_t SlotAt(std::int32_t distance) const
    {
        const std::int32_t slot = index - distance;
        return slot < 0 ? slot + size : slot;
    }

    std::int32_t size;
    std::int32_t index = 0;
    std::unique_ptr<float[]> buffer;
};

} // namespace corvalen
