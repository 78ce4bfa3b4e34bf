#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

namespace corvalen {

// The pre-delay's memory: a ring written a stretch at a time, then read a
// whole stretch behind at once (two copies at most) while the delay holds,
// or frame by frame while it moves. Its values come from the engine's
// output, already guarded.
class PredelayLine {
public:
    // Room for `longest` frames of delay behind a stretch of `stretch`.
    PredelayLine(std::int32_t longest, std::int32_t stretch)
        : size(longest + stretch + 1), buffer(new float[static_cast<std::size_t>(size)]())
    {
    }
    PredelayLine(const PredelayLine&) = delete;
    PredelayLine& operator=(const PredelayLine&) = delete;

    // Silence behind the next write: what is read from before it is 0,
    // without clearing the whole ring at once.
    void Zero() { written = 0; }

    // Writes n frames; Behind and Read then count from the first of them.
    void Write(const float* x, std::int32_t n)
    {
        before = written;
        written = std::min(written + n, size);
        start = head;
        const std::int32_t first = std::min(n, size - head);
        std::copy_n(x, first, buffer.get() + head);
        std::copy_n(x + first, n - first, buffer.get());
        head = (head + n) % size;
    }
    // Frame k of the stretch written last, `delay` frames back.
    float Behind(std::int32_t k, std::int32_t delay) const { return k - delay < -before ? 0.0f : buffer[Slot(k - delay)]; }
    // The whole stretch, `delay` frames back.
    void Read(std::int32_t delay, float* out, std::int32_t n) const
    {
        const std::int32_t silent = std::clamp(delay - before, 0, n);
        std::fill_n(out, silent, 0.0f);
        const std::int32_t from = Slot(silent - delay);
        const std::int32_t first = std::min(n - silent, size - from);
        std::copy_n(buffer.get() + from, first, out + silent);
        std::copy_n(buffer.get(), n - silent - first, out + silent + first);
    }

private:
    std::int32_t Slot(std::int32_t offset) const
    {
        const std::int32_t slot = start + offset;
        return slot < 0 ? slot + size : slot >= size ? slot - size : slot;
    }

    std::int32_t size;
    std::int32_t head = 0;
    std::int32_t start = 0;
    std::int32_t written = 0; // frames since Zero, up to the ring's size
    std::int32_t before = 0;  // of them, those before the stretch written last
    std::unique_ptr<float[]> buffer;
};

} // namespace corvalen
