#pragma once

// The settings the plug-in holds, as the editor follows them: the values
// and the reverb time the early reflections took when the room was last
// set, moved by the core's own rule (Settings::Set) as the host's changes
// reach the editor, replaced whole by a factory preset or a state as the
// core replaces them. The decay drawn is that of these settings, so it is
// the decay the instance plays.
//
// What came before the editor opened it learns from the plug-in's state,
// which DPF's VST3 and CLAP wrappers send it at open (read from the
// instance then) and after a state is loaded. DPF's LV2 wrapper sends a
// state only as it was at the last save or restore, older than the values
// in force once the host has moved any, so the plug-in keeps its state from
// the LV2 editor; there the editor takes the values the host gives it at
// open as set in index order from a fresh instance's, the room first.

#include "engine/Settings.h"

#include <cstddef>
#include <cstdint>

namespace corvalen::editor {

class HeldSettings {
public:
    HeldSettings();

    // A value from the host or from the editor's own control, in the units
    // the host shows, through the same rule as the plug-in's: true when
    // what is held changed.
    bool SetShown(int index, float shown);
    // A factory preset, as the plug-in applies it when chosen, Dry and Wet
    // kept with the mix lock on: false, with nothing changed, for an index
    // out of range.
    bool ApplyPreset(int preset, bool keepMix = false);
    // The plug-in's state blob (core/StateBlob.h), whose settings replace
    // those held, as loading it replaces the plug-in's: false, with nothing
    // changed, for a blob that does not check out.
    bool LoadState(const std::uint8_t* data, std::size_t size);

    const Settings& Get() const { return settings_; }
    // As the plug-in tells the host it reads.
    float Shown(int index) const;

private:
    Settings settings_;
};

} // namespace corvalen::editor
