/*
 * Builds the presets from the factory's tables, sorts them into groups and tracks which is chosen.
 * The constructor settles the groups and their indexes once; after that only the chosen index
 * moves, either by a direct choice or by finding the preset whose values are shown.
 */
#include "formats/editor/PresetList.h"

#include "core/FactoryPresets.h"
#include "core/MixLock.h"

#include <algorithm>
#include <utility>

namespace corvalen::editor {

std::vector<Preset> AvailablePresets()
{
    std::vector<Preset> presets;
    for (int p = 0; p < kNumFactoryPresets; ++p) {
        Preset preset;
        preset.name = FactoryPresetAt(p).name;
        preset.group = FactoryPresetGroup(p);
        preset.title = FactoryPresetTitle(p);
        for (int i = 0; i < kNumSettings; ++i)
            preset.values[i] = FactoryPresetSettings(p).values[i];
        presets.push_back(preset);
    }
    return presets;
}

int MatchingPreset(const std::vector<Preset>& presets, const float* shown, bool roomOnly)
{
    for (std::size_t p = 0; p < presets.size(); ++p) {
        bool same = true;
        // The comparison is exact, so the host value is first narrowed to float, the type of the
        // values shown; settings that a choice would not set are skipped.
        for (int i = 0; i < kNumSettings && same; ++i)
            same = !SetByChoice(i, roomOnly) || static_cast<float>(HostValue(i, presets[p].values[i])) == shown[i];
        if (same)
            return static_cast<int>(p);
    }
    return -1;
}

PresetList::PresetList(std::vector<Preset> presets) : presets_(std::move(presets))
{
    for (const std::string_view name : kFactoryPresetGroups)
        groups_.push_back({std::string(name), {}});
    for (int p = 0; p < Count(); ++p) {
        const std::string& name = presets_[static_cast<std::size_t>(p)].group;
        auto group = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) { return g.name == name; });
        if (group == groups_.end())
            group = groups_.insert(groups_.end(), {name, {}});
        group->presets.push_back(p);
    }
    // A group with no preset has no place in the menu.
    groups_.erase(std::remove_if(groups_.begin(), groups_.end(), [](const Group& g) { return g.presets.empty(); }), groups_.end());
    // Filled only once the empty groups are gone, since erasing one shifts the indexes of those
    // behind it.
    groupOf_.resize(presets_.size());
    for (int g = 0; g < GroupCount(); ++g)
        for (const int p : GroupPresets(g))
            groupOf_[static_cast<std::size_t>(p)] = g;
}

bool PresetList::Choose(int preset)
{
    const int count = Count();
    if (count == 0)
        return false;
    // In a list of 5, -1 gives -1 + 5 = 4, the last, and 5 gives 0; the count is added because %
    // keeps a negative sign.
    chosen_ = (preset % count + count) % count;
    return true;
}

void PresetList::Follow(const float* shown, bool roomOnly)
{
    // Without a match the choice stays, so an edited preset keeps its name.
    if (const int match = MatchingPreset(presets_, shown, roomOnly); match >= 0)
        chosen_ = match;
}

} // namespace corvalen::editor
