#pragma once

// The parameters of the LV2, VST3 and CLAP modules in the order hosts key
// them (LV2 port indices, VST3 and CLAP ids): the nine settings these
// modules had first, then the host's bypass, then every setting added since,
// so that no parameter a saved session holds ever moves.

#include "core/Parameters.h"

#include <cstdint>

namespace corvalen {

constexpr std::uint32_t kBypassParameter = 9;
constexpr std::uint32_t kNumHostParameters = kNumSettings + 1;
static_assert(kBypassParameter <= kNumSettings, "the bypass follows the nine settings these modules had first");

// The core's setting a parameter stands for; -1 for the bypass.
constexpr int SettingOf(std::uint32_t index)
{
    if (index == kBypassParameter)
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
