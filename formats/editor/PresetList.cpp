#include "formats/editor/PresetList.h"

#include "core/ProgramBank.h"

namespace corvalen::editor {

std::vector<Preset> AvailablePresets()
{
    std::vector<Preset> presets;
    const ProgramBank bank = InitialBank();
    for (int p = 0; p < kNumPrograms; ++p) {
        char title[kMaxProgramName + 1];
        ComposeProgramTitle(bank[p], p, title);
        Preset preset;
        preset.name = title;
        for (int i = 0; i < kNumSettings; ++i)
            preset.values[i] = bank[p].values[i];
        presets.push_back(preset);
    }
    return presets;
}

int MatchingPreset(const std::vector<Preset>& presets, const float* shown)
{
    for (std::size_t p = 0; p < presets.size(); ++p) {
        bool same = true;
        for (int i = 0; i < kNumSettings && same; ++i)
            same = static_cast<float>(ShownValue(i, presets[p].values[i])) == shown[i];
        if (same)
            return static_cast<int>(p);
    }
    return -1;
}

} // namespace corvalen::editor
