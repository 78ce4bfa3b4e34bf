#pragma once

#include "engine/Settings.h"

#include <atomic>
#include <cstdint>

namespace corvalen {

// Hands the settings from the threads a host changes them on to the audio
// thread, without a lock and without a data race: every field is an atomic
// of its own. A change is a group of stores (one parameter, a whole
// program, a loaded state) made through one Change; the audio side takes the
// settings only when no group is under way and none ended while it read,
// so it never tunes to half a program. It never waits: what it cannot take
// whole now, it takes at the next block. Groups of more than one value are
// made one at a time (the core makes them under its bank lock); a single
// set may come from any thread at any moment.
class SettingsHandoff {
public:
    explicit SettingsHandoff(const Settings& initial);
    SettingsHandoff(const SettingsHandoff&) = delete;
    SettingsHandoff& operator=(const SettingsHandoff&) = delete;

    // Control side, from any number of threads.
    class Change {
    public:
        explicit Change(SettingsHandoff& handoff);
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

        // One set, as the engine's setters take it; a value equal to the one
        // in force changes nothing, not even the decay the taps keep.
        void Set(int index, float value);
        // The whole settings, as saved.
        void Restore(const Settings& settings);

    private:
        SettingsHandoff& handoff_;
        bool changed_ = false;
    };

    float Value(int index) const { return values_[index].load(std::memory_order_relaxed); }
    // A whole group's settings; waits out a change under way (control side only).
    Settings Read() const;

    // Audio side, one thread: true, with `out` filled, when there are newer
    // settings than the last ones taken and they can be taken whole now.
    bool Take(Settings& out);

private:
    bool TryRead(std::uint32_t generation, Settings& out) const;

    std::atomic<float> values_[kNumSettings];
    std::atomic<float> tapDecayTime_;
    std::atomic<std::uint32_t> writers_{0};
    std::atomic<std::uint32_t> generation_{0};
    std::uint32_t taken_ = 0; // the audio side's own
};

} // namespace corvalen
