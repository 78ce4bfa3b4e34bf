#pragma once

#include "engine/Parameters.h"
#include "engine/Settings.h"

#include <string_view>

namespace corvalen {

// The factory presets: rooms fitted with `corvalen fit` to the figures that
// rooms of their kind have, read by the plug-in core (the LV2, VST3 and
// CLAP programs) and by the command line alike. The VST 2 module keeps its
// own bank of sixteen alike programs.
struct FactoryPreset {
    const char* name;
    const char* character; // what it is, in a few words, for the presets' comments
    // The settings as the parameters show them: metres, seconds, %, dB.
    // Dry and Wet are program 0's in every preset, so that choosing one
    // keeps the balance of the mix.
    float size;
    float time;
    float damp;
    float inputBw;
    float early;
    float tail;
    bool smallRooms;
    // What it gives, broadband, wet only, at 48 kHz: T30 and EDT in
    // seconds, C80 in dB, and the bass ratio (the T30 of 125 and 250 Hz
    // over that of 500 Hz and 1 kHz). A test measures them again.
    float t30;
    float edt;
    float c80;
    float bassRatio;
    // The mix controls on the wet, neutral unless a row says otherwise:
    // pre-delay in ms, width in %, the cuts in Hz.
    float predelayMs = 0.0f;
    float widthPercent = 100.0f;
    float lowCutHz = kLowCutOffHz;
    float highCutHz = kHighCutOffHz;
    // The dense voice of the tail, off unless a row says otherwise, with its
    // modulation in % and its lows' decay as a ratio of Time (1 neutral).
    bool dense = false;
    float modulationPercent = 0.0f;
    float bassDecay = 1.0f;
};

// As many as the table has rows (FactoryPresets.cpp).
extern const int kNumFactoryPresets;

// A room as the parameters show it: metres, seconds, %, dB.
struct ShownRoom {
    double size;
    double time;
    double damp;
    double inputBw;
    double early;
    double tail;
    bool smallRooms;
};

// The settings of a room as choosing a preset applies them: every value at
// once, Dry and Wet program 0's, the early reflections with the room's own
// Time whatever was in force before.
Settings RoomSettings(const ShownRoom& room);

inline bool IsFactoryPreset(int index)
{
    return static_cast<unsigned>(index) < static_cast<unsigned>(kNumFactoryPresets);
}

// Index 0 to kNumFactoryPresets - 1.
const FactoryPreset& FactoryPresetAt(int index);

// The groups the presets come in, in the order a menu shows them. A
// preset's name starts with its group and ": " ("Hall: Great Hall"), so
// that every host's list, sorted or not by name, keeps a group together.
inline constexpr std::string_view kFactoryPresetGroups[] = {"Room", "Chamber", "Hall", "Plate", "Space", "Effect"};

// A preset's name in its two parts: its group, the words before its
// first ": ", and its title, what follows ("Hall" and "Great Hall"). A
// name without a group would be all title, in the group "".
std::string_view FactoryPresetGroup(int index);
std::string_view FactoryPresetTitle(int index);

// The preset of that name, case ignored, with its group or without it
// ("Great Hall", as the presets were named before they had groups); -1
// when there is none.
int FindFactoryPreset(std::string_view name);

// Its settings as choosing it applies them: every value at once, the early
// reflections with the preset's own Time, whatever was in force before.
// Made once, so that choosing a preset never allocates.
const Settings& FactoryPresetSettings(int index);

} // namespace corvalen
