#pragma once

// The sounds the editor offers to start from, each a name and a value for
// every parameter, normalized as the bank holds them, and which one is
// chosen. Choosing one sends its values to the host as parameter changes,
// so every host records and saves the choice as it saves any setting,
// CLAP's too, which has no programs.

#include "core/Parameters.h"

#include <string>
#include <vector>

namespace corvalen::editor {

struct Preset {
    std::string name;
    float values[kNumSettings];
    // The group it belongs to ("Halls"), or empty, and its name without it.
    std::string group;
    std::string title;
};

// A preset's name as group and title: "Halls: Great Hall" is the group
// "Halls" and the title "Great Hall"; a name without a group is all title.
void SplitGroup(const std::string& name, std::string& group, std::string& title);

// The factory presets, the programs a host lists.
std::vector<Preset> AvailablePresets();

// The preset whose values the settings show (in the units, as the host
// hands them to the editor), or -1; with `roomOnly`, Dry and Wet aside, as
// when the mix is kept.
int MatchingPreset(const std::vector<Preset>& presets, const float* shown, bool roomOnly = false);

class PresetList {
public:
    PresetList() : presets_(AvailablePresets()) {}

    int Count() const { return static_cast<int>(presets_.size()); }
    const Preset& At(int preset) const { return presets_[static_cast<std::size_t>(preset)]; }
    int Chosen() const { return chosen_; }
    // Any index, wrapped into the list; false, with nothing chosen, for an
    // empty list.
    bool Choose(int preset);
    // The preset that values shown are, if any, becomes the one chosen,
    // whoever set them.
    void Follow(const float* shown, bool roomOnly = false);
    // The values shown are the chosen preset's still.
    bool ChosenIsShown(const float* shown, bool roomOnly = false) const { return MatchingPreset(presets_, shown, roomOnly) == chosen_; }

private:
    std::vector<Preset> presets_;
    int chosen_ = 0;
};

} // namespace corvalen::editor
