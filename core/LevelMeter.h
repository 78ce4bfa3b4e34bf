#pragma once

// The level a meter shows for one channel: the peak of each block, held as
// it falls back at a steady rate in dB, so that a host or an editor reading
// it now and then (once a block, once a screen frame) sees every peak and
// a fall the eye can follow. The audio thread writes it and never waits;
// a reader on any thread takes the last value.

#include <atomic>
#include <cstdint>

namespace corvalen {

class LevelMeter {
public:
    static constexpr float kFloorDb = -90.0f;
    // Above full scale by this much at most, so that a wild sample falls
    // back as fast as a loud one.
    static constexpr float kCeilingDb = 6.0f;
    // How fast a peak falls back.
    static constexpr float kFallDbPerSecond = 24.0f;

    void Prepare(double sampleRate) { fallPerFrame_ = static_cast<float>(kFallDbPerSecond / sampleRate); }
    // Audio thread: one block of one channel.
    void Take(const float* samples, std::int32_t frames);
    // Any thread: the level in dBFS, kFloorDb at silence.
    float Db() const { return db_.load(std::memory_order_relaxed); }
    void Reset() { db_.store(kFloorDb, std::memory_order_relaxed); }

private:
    float fallPerFrame_ = static_cast<float>(kFallDbPerSecond / 44100.0);
    std::atomic<float> db_{kFloorDb};
};

} // namespace corvalen
