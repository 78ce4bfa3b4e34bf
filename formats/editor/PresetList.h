#pragma once

// The sounds the editor offers to start from, each a name and a value for
// every parameter, normalized as the bank holds them, in the groups its
// menu shows, and which one is chosen. Choosing one sends its values to the
// host as parameter changes, so every host records and saves the choice as
// it saves any setting, CLAP's too, which has no programs.

#include "core/Parameters.h"

#include <string>
#include <vector>

namespace corvalen::editor {

struct Preset {
    std::string name;
    float values[kNumSettings];
    // The group it belongs to ("Hall") and its name without it, as the
    // factory's table splits its names.
    std::string group;
    std::string title;
};

// The factory presets, the programs a host lists.
std::vector<Preset> AvailablePresets();

// The preset whose values the settings show (in the units, as the host
// hands them to the editor), or -1; with `roomOnly`, Dry and Wet aside, as
// when the mix is kept.
int MatchingPreset(const std::vector<Preset>& presets, const float* shown, bool roomOnly = false);

class PresetList {
public:
    PresetList() : PresetList(AvailablePresets()) {}
    explicit PresetList(std::vector<Preset> presets);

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

    // The groups in the order the factory gives them, then any other in
    // the order its first preset comes; each with its presets in the
    // list's order, which is the order the presets are stepped through.
    int GroupCount() const { return static_cast<int>(groups_.size()); }
    const std::string& GroupName(int group) const { return groups_[static_cast<std::size_t>(group)].name; }
    const std::vector<int>& GroupPresets(int group) const { return groups_[static_cast<std::size_t>(group)].presets; }
    int GroupOf(int preset) const { return groupOf_[static_cast<std::size_t>(preset)]; }

private:
    struct Group {
        std::string name;
        std::vector<int> presets;
    };

    std::vector<Preset> presets_;
    std::vector<Group> groups_;
    std::vector<int> groupOf_;
    int chosen_ = 0;
};

} // namespace corvalen::editor
