#pragma once

#include "engine/FrameMath.h"
#include "engine/Inspection.h"
#include "engine/Ring.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace corvalen {

// Schroeder allpass of gain `coefficient` (AllpassStep) whose delay is its
// `length`: the first `length` slots of a buffer built `size` long. The
// buffer holds w, never y, so the guard on w keeps it clean.
//
// Built with a second buffer, it can also move to a new length without a
// click: BeginSmoothing starts a second allpass of the new length on it,
// ProcessSmoothing runs both and fades from the first to the second,
// EndSmoothing keeps the second.
class Diffuser {
public:
    Diffuser(std::int32_t size, float coefficient, bool smooths = false)
        : coefficient(coefficient), size(size), length(size), buffer(new float[size + kMirrorSlots]()),
          next(smooths ? new float[size + kMirrorSlots]() : nullptr)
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
    // once: the slots it keeps keep their contents, and a longer one takes
    // in the slots past the old end as they were when it last held them.
    void Fit(std::int32_t newLength)
    {
        newLength = std::clamp(newLength, std::int32_t{1}, size);
        if (newLength != length) {
            PutBackPastEnd();
            length = newLength;
            KeepPastEnd();
        }
        if (index >= length)
            index = 0;
    }

    // The second allpass starts silent and takes the input as the smoothing
    // lets it in, `toNew` of it, and its output whole: being linear it
    // then gives about `toNew` of its steady output, the crossfade that the
    // first one's `1 - toNew` completes, and never a step, since all it
    // holds grew from nothing. At the end it is the allpass of the input.
    void BeginSmoothing(std::int32_t newLength)
    {
        nextLength = std::clamp(newLength, std::int32_t{1}, size);
        nextIndex = 0;
        // The slots past its end too, which it never writes: they are what
        // it keeps there once it is the allpass (see pastEnd).
        std::fill_n(next.get(), std::min(nextLength + kMirrorSlots, size), 0.0f);
    }

    float ProcessSmoothing(float input, float toNew)
    {
        const float a = AllpassStep(&buffer[index], coefficient, input);
        if (++index == length)
            index = 0;
        const float b = AllpassStep(&next[nextIndex], coefficient, toNew * input);
        if (++nextIndex == nextLength)
            nextIndex = 0;
        return (1.0f - toNew) * a + b;
    }

    // For the block path of a smoothing: the second allpass's ring, and
    // where a stage has left it.
    AllpassRing SmoothingHead() const { return {{next.get(), nextLength, nextIndex}, coefficient}; }
    void ResumeSmoothing(const AllpassRing& head) { nextIndex = head.ring.slot; }

    void EndSmoothing()
    {
        buffer.swap(next);
        length = nextLength;
        index = nextIndex;
        std::fill_n(pastEnd, kMirrorSlots, 0.0f);
    }

    // For the block path: the ring at the slot Process uses next, and the
    // position a stage has left it at.
    AllpassRing Head() const { return {{buffer.get(), length, index}, coefficient}; }
    void Resume(const AllpassRing& head) { index = head.ring.slot; }

    void Zero()
    {
        std::fill_n(buffer.get(), size, 0.0f);
        if (next)
            std::fill_n(next.get(), size, 0.0f);
        std::fill_n(pastEnd, kMirrorSlots, 0.0f);
    }

    std::int32_t Size() const { return size; }
    std::int32_t Length() const { return length; }
    Element View() const { return {{buffer.get(), length, index}, coefficient}; }

private:
    // The block path's stages use the slots just past the ring as scratch
    // for a vector that runs across its end (MirroredRun), so there the
    // buffer holds what they left; Process never touches them. What it
    // would have there is kept in pastEnd while the length stands, and
    // put back before the length moves, so that a ring that grows takes
    // in the same history in either path, at no cost to a block.
    std::int32_t PastEndSlots() const { return std::min(kMirrorSlots, size - length); }
    void KeepPastEnd() { std::copy_n(buffer.get() + length, PastEndSlots(), pastEnd); }
    void PutBackPastEnd() { std::copy_n(pastEnd, PastEndSlots(), buffer.get() + length); }

    float coefficient;
    std::int32_t index = 0;
    std::int32_t size;
    std::int32_t length;
    std::unique_ptr<float[]> buffer;
    std::unique_ptr<float[]> next;
    std::int32_t nextLength = 1;
    std::int32_t nextIndex = 0;
    float pastEnd[kMirrorSlots] = {};
};

} // namespace corvalen
