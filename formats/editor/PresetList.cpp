#include "formats/editor/PresetList.h"

#include "core/FactoryPresets.h"
#include "core/MixLock.h"

namespace corvalen::editor {

void SplitGroup(const std::string& name, std::string& group, std::string& title)
{
    const std::size_t colon = name.find(": ");
    if (colon == std::string::npos || colon == 0) {
        group.clear();
        title = name;
        return;
    }
    group = name.substr(0, colon);
    title = name.substr(colon + 2);
}

std::vector<Preset> AvailablePresets()
{
    std::vector<Preset> presets;
    for (int p = 0; p < kNumFactoryPresets; ++p) {
        Preset preset;
        preset.name = FactoryPresetAt(p).name;
        SplitGroup(preset.name, preset.group, preset.title);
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
        for (int i = 0; i < kNumSettings && same; ++i)
            same = (roomOnly && IsMixLevel(i)) || static_cast<float>(HostValue(i, presets[p].values[i])) == shown[i];
        if (same)
            return static_cast<int>(p);
    }
    return -1;
}

} // namespace corvalen::editor

namespace corvalen::editor {

bool PresetList::Choose(int preset)
{
    const int count = Count();
    if (count == 0)
        return false;
    chosen_ = (preset % count + count) % count;
    return true;
}

void PresetList::Follow(const float* shown, bool roomOnly)
{
    if (const int match = MatchingPreset(presets_, shown, roomOnly); match >= 0)
        chosen_ = match;
}

} // namespace corvalen::editor
