#pragma once

// The parameters of the LV2, VST3 and CLAP modules in the order hosts key
// them (LV2 port indices, VST3 and CLAP ids): the nine settings these
// modules had first, then the host's bypass, then every setting added since,
// so that no parameter a saved session holds ever moves; last the levels
// the editor's meters show, output parameters that no host saves, so that
// they may move when settings come.

#include "core/Parameters.h"

#include <cstdint>

namespace corvalen {

constexpr std::uint32_t kBypassParameter = 9;
// The meters: the input's left and right, then the output's, in dBFS.
constexpr int kNumMeters = 4;
constexpr std::uint32_t kFirstMeter = kNumSettings + 1;
constexpr std::uint32_t kNumHostParameters = kFirstMeter + kNumMeters;
static_assert(kBypassParameter <= kNumSettings, "the bypass follows the nine settings these modules had first");

// The meter a parameter is, 0 to kNumMeters - 1, or -1.
constexpr int MeterOf(std::uint32_t index)
{
    return index >= kFirstMeter && index < kNumHostParameters ? static_cast<int>(index - kFirstMeter) : -1;
}

// The core's setting a parameter stands for; -1 for the bypass or a meter.
constexpr int SettingOf(std::uint32_t index)
{
    if (index == kBypassParameter || index >= kFirstMeter)
        return -1;
    return static_cast<int>(index < kBypassParameter ? index : index - 1);
}

// The parameter a setting is shown as: SettingOf's inverse.
constexpr std::uint32_t HostParameterOf(int setting)
{
    const auto index = static_cast<std::uint32_t>(setting);
    return index < kBypassParameter ? index : index + 1;
}
static_assert(SettingOf(HostParameterOf(kNumSettings - 1)) == kNumSettings - 1);

} // namespace corvalen
