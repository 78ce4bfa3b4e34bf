#pragma once

#include "core/PluginCore.h"

#include <atomic>
#include <cstdint>

namespace corvalen {

// The host's bypass, for the formats whose hosts have one (LV2's lv2:enabled
// port, the bypass flag of CLAP and VST3). Switched on, the output fades from
// the core's to the dry input over kFadeSeconds, and back when switched off,
// so neither way clicks; the dry signal is the input itself, so the latency
// stays 0. The core runs all the while: switched back, the room is heard as
// it rings now, and once the fade is over the output is the core's, bit for
// bit, as if it had never been bypassed.
//
// Threads: Set and IsOn from any thread, the rest on the audio side (Prepare
// while switched off, as PluginCore::SetSampleRate).
class Bypass {
public:
    static constexpr double kFadeSeconds = 0.01;

    void Set(bool on) { on_.store(on, std::memory_order_relaxed); }
    bool IsOn() const { return on_.load(std::memory_order_relaxed); }

    // The fade's length at the rate; the fade itself done at once, so that
    // an effect switched on starts where the switch is.
    void Prepare(double rate);

    // Runs the core over the block and crossfades its output with the input,
    // in place or not. Without a bypass and with no fade under way, this is
    // the core's Process alone.
    void Process(PluginCore& core, const float* inL, const float* inR, float* outL, float* outR, std::int32_t frames);

private:
    std::atomic<bool> on_{false};
    std::int32_t fadeFrames_ = 441;
    // Frames into the fade toward the dry input: 0 the core's output alone,
    // fadeFrames_ the dry input alone.
    std::int32_t position_ = 0;
};

} // namespace corvalen
