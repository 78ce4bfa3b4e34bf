#pragma once

#include <cstdint>

namespace corvalen {

// A circular buffer as one stage of the block path sees it: `slot` is where
// the stage reads or writes next. A stage goes through its frames as far as
// Room() at a time, moves the ring on by as many, and hands the ring back
// where it stopped.
struct Ring {
    float* buffer;
    std::int32_t size;
    std::int32_t slot;

    // Frames from the slot to the end of the buffer.
    std::int32_t Room() const { return size - slot; }
    float* Here() const { return buffer + slot; }
    // At most Room() frames on; the end of the buffer is its start.
    void Advance(std::int32_t frames)
    {
        slot += frames;
        if (slot == size)
            slot = 0;
    }
};

// The slots a diffuser's buffer has past the end of its ring, so that a
// stage can run one vector across the ring's end: the ring's first slots
// are copied there, the vector goes through in one piece, and they are
// copied back (MirroredRun). At least the widest vector's lanes less one.
// Those slots may lie inside the buffer, past a ring made shorter than it:
// what they hold for Process, should the ring grow over them, the Diffuser
// keeps aside meanwhile.
constexpr std::int32_t kMirrorSlots = 8;

// A diffuser's ring and its allpass coefficient; its buffer has
// kMirrorSlots slots past the ring's size.
struct AllpassRing {
    Ring ring;
    float coefficient;
};

} // namespace corvalen
