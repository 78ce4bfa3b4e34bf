/*
 * Keeps one Settings value that edits, presets and state blobs change, with presets and blobs
 * checked before anything is assigned.
 */
#include "formats/editor/HeldSettings.h"

#include "core/FactoryPresets.h"
#include "core/MixLock.h"
#include "core/Parameters.h"
#include "core/StateBlob.h"

#include <optional>

namespace corvalen::editor {

HeldSettings::HeldSettings() : settings_(DefaultSettings()) {}

bool HeldSettings::SetShown(int index, float shown)
{
    if (!IsSetting(index))
        return false;
    // An empty optional skips Set, and the result is then false.
    const std::optional<float> normalized = NormalizedIfChanged(index, settings_.values[index], shown);
    return normalized && settings_.Set(index, *normalized);
}

bool HeldSettings::ApplyPreset(int preset, bool keepMix)
{
    if (!IsFactoryPreset(preset))
        return false;
    const Settings& chosen = FactoryPresetSettings(preset);
    settings_ = keepMix ? KeepingMix(chosen, settings_.values[kDryLevel], settings_.values[kWetLevel]) : chosen;
    return true;
}

bool HeldSettings::LoadState(const std::uint8_t* data, std::size_t size)
{
    // Decoded into a local image first, so a blob refused part-way cannot leave settings_ half
    // replaced.
    StateImage image;
    if (!DecodeState(data, size, image))
        return false;
    settings_ = image.live;
    return true;
}

float HeldSettings::Shown(int index) const
{
    return static_cast<float>(HostValue(index, settings_.values[index]));
}

} // namespace corvalen::editor
