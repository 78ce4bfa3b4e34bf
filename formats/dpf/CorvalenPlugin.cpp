#include "CorvalenPlugin.h"

#include "extra/Base64.hpp"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <new>

START_NAMESPACE_DISTRHO

namespace {

constexpr const char* kStateKey = "state";

// Ranges, defaults and readings in the units the core's table shows.
float Shown(uint32_t index, float normalized)
{
    return static_cast<float>(corvalen::ShownValue(static_cast<int>(index), normalized));
}

} // namespace

CorvalenPlugin::CorvalenPlugin()
    : Plugin(corvalen::kNumParameters, corvalen::PluginCore::kNumPrograms, 1)
{
}

void CorvalenPlugin::initAudioPort(bool input, uint32_t index, AudioPort& port)
{
    port.groupId = kPortGroupStereo;
    Plugin::initAudioPort(input, index, port);
}

void CorvalenPlugin::initParameter(uint32_t index, Parameter& parameter)
{
    const corvalen::ParameterInfo& info = corvalen::Parameter(static_cast<int>(index));
    parameter.hints = kParameterIsAutomatable;
    parameter.name = info.name;
    parameter.unit = info.unit;
    // "Input BW" becomes input_bw: LV2 and DPF's saved parameters need a plain symbol.
    char symbol[32] = {};
    for (std::size_t i = 0; info.name[i] != '\0' && i + 1 < sizeof symbol; ++i) {
        const auto c = static_cast<unsigned char>(info.name[i]);
        symbol[i] = std::isalnum(c) ? static_cast<char>(std::tolower(c)) : '_';
    }
    parameter.symbol = symbol;
    parameter.ranges.min = info.minShown;
    parameter.ranges.max = info.maxShown;
    parameter.ranges.def = Shown(index, info.defaultValue);
}

void CorvalenPlugin::initProgramName(uint32_t index, String& programName)
{
    char name[32];
    core_.GetProgramName(static_cast<int>(index), name);
    // Every program starts with the same name; the number tells them apart in a host's list.
    programName = name;
    programName += " ";
    programName += String(index + 1);
}

void CorvalenPlugin::initState(uint32_t, State& state)
{
    state.key = kStateKey;
    state.label = "Bank, program and settings";
    state.hints = kStateIsOnlyForDSP | kStateIsBase64Blob;
}

float CorvalenPlugin::getParameterValue(uint32_t index) const
{
    return Shown(index, core_.GetParameter(static_cast<int>(index)));
}

void CorvalenPlugin::setParameterValue(uint32_t index, float value)
{
    // Hosts hand back the values they read from here (DPF's VST3 and CLAP
    // state after the blob, LV2 ports after a restore, every host at start).
    // A shown value in single precision cannot always tell neighbouring
    // settings apart, so one equal to the reading changes nothing.
    // A NaN names no value in any range: the setting in force stays.
    if (value == getParameterValue(index) || std::isnan(value))
        return;
    core_.SetParameter(static_cast<int>(index), corvalen::NormalizedValue(static_cast<int>(index), value));
}

void CorvalenPlugin::loadProgram(uint32_t index)
{
    core_.SetProgram(static_cast<int>(index));
}

String CorvalenPlugin::getState(const char*) const
{
    std::uint8_t blob[corvalen::PluginCore::kMaxStateSize];
    const std::size_t size = core_.SaveState(corvalen::PluginCore::StateScope::kBank, blob);
    return String::asBase64(blob, size);
}

void CorvalenPlugin::setState(const char* key, const char* value)
{
    if (String(key) != kStateKey)
        return;
    try {
        const std::vector<uint8_t> blob = d_getChunkFromBase64String(value);
        // A blob the core refuses changes nothing.
        core_.LoadState(blob.data(), blob.size());
    } catch (const std::bad_alloc&) {
    }
}

void CorvalenPlugin::activate()
{
    const double rate = getSampleRate();
    // Truncated like the VST 2 module's rate; out of the core's range the running engine stays.
    if (rate >= corvalen::PluginCore::kMinRate && rate < corvalen::PluginCore::kMaxRate + 1.0) {
        const auto hostRate = static_cast<std::int32_t>(rate);
        if (hostRate != core_.SampleRate())
            core_.SetSampleRate(hostRate);
    }
    // Switching on starts from silence, as the VST 2 module does on resume.
    core_.Reset();
}

void CorvalenPlugin::run(const float** inputs, float** outputs, uint32_t frames)
{
    core_.Process(inputs[0], inputs[1], outputs[0], outputs[1], static_cast<std::int32_t>(frames));
}

Plugin* createPlugin()
{
    // Running out of memory for the engine reaches the wrapper as no plug-in,
    // which DPF checks; an exception would unwind into the host.
    try {
        return new CorvalenPlugin();
    } catch (...) {
        return nullptr;
    }
}

END_NAMESPACE_DISTRHO
