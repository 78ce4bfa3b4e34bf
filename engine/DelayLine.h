#pragma once

#include "SanitizeSample.h"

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
    float Read(std::int32_t distance) const
    {
        std::int32_t slot = index - distance;
        if (slot < 0)
            slot += size;
        return buffer[slot];
    }

    void Write(float value)
    {
        buffer[index] = SanitizeSample(value);
        if (++index == size)
            index = 0;
    }

    void Zero() { std::fill_n(buffer.get(), size, 0.0f); }

    std::int32_t size;
    std::int32_t index = 0;
    std::unique_ptr<float[]> buffer;
};

} // namespace corvalen
