#include "formats/dpf/CorvalenPlugin.h"
#include "formats/dpf/ParameterIndex.h"

#include "formats/dpf/StateText.h"

#include <cmath>
#include <cstdint>
#include <cstring>

START_NAMESPACE_DISTRHO

namespace {

using corvalen::dpf::kStateKey;
// The editor's choice of a factory preset, by name: the plug-in applies it
// whole (the early reflections with the preset's own Time, as a program
// change does), then the editor sends each value as a parameter change so
// the host knows them. A command, not a state: it reads back empty, so a
// saved session never chooses again over the settings saved with it.
using corvalen::dpf::kPresetKey;
// The mix lock, saved with the session beside the blob; DPF's LV2 wrapper
// hands it to the editor when the editor opens, since nothing but a
// setState ever changes it.
using corvalen::dpf::kKeepMixKey;

// Ranges, defaults and readings in the units the core's table shows.
float Shown(int setting, float normalized)
{
    return static_cast<float>(corvalen::HostValue(setting, normalized));
}

} // namespace

// A musician moves these formats' knobs while they play, so the engine
// fades each change in; while nothing moves it gives the VST 2 module's
// bits, and what a host sets before playing is in force from the start.
CorvalenPlugin::CorvalenPlugin()
    : Plugin(corvalen::kNumHostParameters, corvalen::kNumFactoryPresets, 3),
      core_(corvalen::PluginCore::kDefaultRate, corvalen::Motion::kSmooth, corvalen::PluginCore::Programs::kFactoryPresets)
{
}

void CorvalenPlugin::initAudioPort(bool input, uint32_t index, AudioPort& port)
{
    port.groupId = kPortGroupStereo;
    Plugin::initAudioPort(input, index, port);
}

void CorvalenPlugin::initParameter(uint32_t index, Parameter& parameter)
{
    if (const int meter = corvalen::MeterOf(index); meter >= 0) {
        // Read-only levels: hosts neither automate nor save an output.
        static const char* const names[][2] = {
            {"Input level L", "level_in_l"}, {"Input level R", "level_in_r"},
            {"Output level L", "level_out_l"}, {"Output level R", "level_out_r"},
        };
        parameter.hints = kParameterIsOutput;
        parameter.name = names[meter][0];
        parameter.symbol = names[meter][1];
        parameter.unit = "dB";
        parameter.ranges.min = corvalen::LevelMeter::kFloorDb;
        parameter.ranges.max = corvalen::LevelMeter::kCeilingDb;
        parameter.ranges.def = corvalen::LevelMeter::kFloorDb;
        return;
    }
    const int setting = corvalen::SettingOf(index);
    if (setting < 0) {
        // DPF's bypass: LV2's lv2:enabled port (inverted by DPF), the
        // bypass flag in VST3 and CLAP.
        parameter.initDesignation(kParameterDesignationBypass);
        return;
    }
    const corvalen::ParameterInfo& info = corvalen::Parameter(setting);
    parameter.hints = kParameterIsAutomatable;
    if (info.isSwitch)
        parameter.hints |= kParameterIsBoolean | kParameterIsInteger;
    parameter.name = info.name;
    parameter.unit = info.unit;
    parameter.symbol = info.symbol;
    parameter.ranges.min = info.minShown;
    parameter.ranges.max = info.maxShown;
    // The default as the display shows it, which still sets program 0's value.
    parameter.ranges.def = Shown(setting, info.defaultValue);
    // Metres and seconds over two and more decades: a host's slider gives
    // each decade its share (0.1 to 10 s no longer in the first 3 %).
    // The cuts too, over their octaves.
    if (setting == corvalen::kRoomSize || setting == corvalen::kReverbTime || setting == corvalen::kLowCut ||
        setting == corvalen::kHighCut)
        parameter.hints |= kParameterIsLogarithmic;
    // A cut at the end of its range that lets everything through shows as
    // off (an LV2 scale point, the text VST3 and CLAP hosts show there).
    if (setting == corvalen::kLowCut || setting == corvalen::kHighCut) {
        ParameterEnumerationValue* off = new ParameterEnumerationValue[1];
        off[0].label = "off";
        off[0].value = setting == corvalen::kLowCut ? info.minShown : info.maxShown;
        parameter.enumValues.count = 1;
        parameter.enumValues.restrictedMode = false;
        parameter.enumValues.values = off;
    }
}

void CorvalenPlugin::initProgramName(uint32_t index, String& programName)
{
    char title[corvalen::kMaxProgramName + 1];
    if (core_.GetProgramTitle(static_cast<int>(index), title))
        programName = title;
}

void CorvalenPlugin::initState(uint32_t index, State& state)
{
    if (index == 1) {
        state.key = kPresetKey;
        state.label = "Factory preset chosen in the editor";
        return;
    }
    if (index == 2) {
        state.key = kKeepMixKey;
        state.label = "Keep Dry and Wet when choosing a preset";
        state.defaultValue = "0";
        return;
    }
    state.key = kStateKey;
    state.label = "Bank, program and settings";
    state.hints = kStateIsOnlyForDSP | kStateIsBase64Blob;
}

float CorvalenPlugin::getParameterValue(uint32_t index) const
{
    if (const int meter = corvalen::MeterOf(index); meter >= 0)
        return meters_[meter].Db();
    const int setting = corvalen::SettingOf(index);
    if (setting < 0)
        return bypass_.IsOn() ? 1.0f : 0.0f;
    return Shown(setting, core_.GetParameter(setting));
}

void CorvalenPlugin::setParameterValue(uint32_t index, float value)
{
    // One that reads as the value in force, or NaN, changes nothing; the
    // editor follows the values by the same rule.
    if (corvalen::MeterOf(index) >= 0)
        return;
    const int i = corvalen::SettingOf(index);
    if (i < 0) {
        bypass_.Set(value > 0.5f);
        return;
    }
    if (const std::optional<float> normalized = corvalen::NormalizedIfChanged(i, core_.GetParameter(i), value))
        core_.SetParameter(i, *normalized);
}

void CorvalenPlugin::loadProgram(uint32_t index)
{
    core_.SetProgram(static_cast<int>(index));
}

// DPF 1.6's String::asBase64 overruns its stack buffer for fewer than 15
// bytes; the state is never that short.
static_assert(corvalen::kFactoryStateSize >= 15);

String CorvalenPlugin::getState(const char* key) const
{
    if (String(key) == kPresetKey)
        return String();
    if (String(key) == kKeepMixKey)
        return String(core_.KeepsMix() ? "1" : "0");
    // The programs are the factory presets, so the state is the factory
    // one whatever DPF asks it for (a session, or a preset of its own).
    std::uint8_t blob[corvalen::kMaxStateSize];
    const std::size_t size = core_.SaveState(corvalen::StateScope::kFactory, blob);
    return String::asBase64(blob, size);
}

void CorvalenPlugin::setState(const char* key, const char* value)
{
    if (String(key) == kPresetKey) {
        const int preset = corvalen::FindFactoryPreset(value);
        if (preset >= 0)
            core_.ApplyPreset(preset);
        return;
    }
    if (String(key) == kKeepMixKey) {
        bool on = false;
        if (corvalen::dpf::ReadKeepMix(value, strnlen(value, 2), on))
            core_.KeepMix(on);
        return;
    }
    if (String(key) != kStateKey)
        return;
    // A state of this build or of one before the presets; one longer than
    // any state, or a blob the core refuses, changes nothing.
    std::uint8_t blob[corvalen::kMaxStateSize];
    std::size_t size = 0;
    if (corvalen::dpf::DecodeStateValue(value, strnlen(value, corvalen::dpf::kMaxStateText + 1), blob, size))
        core_.LoadState(blob, size, corvalen::StateScope::kFactory);
}

void CorvalenPlugin::activate()
{
    // The engine is built for the host's rate as the VST 2 module builds it;
    // a rate the engine is not made for keeps the running one.
    core_.SetHostRate(getSampleRate());
    // Switching on starts from silence, as the VST 2 module does on resume.
    core_.Reset();
    bypass_.Prepare(core_.SampleRate());
    for (corvalen::LevelMeter& meter : meters_) {
        meter.Prepare(core_.SampleRate());
        meter.Reset();
    }
}

void CorvalenPlugin::run(const float** inputs, float** outputs, uint32_t frames)
{
    const auto count = static_cast<std::int32_t>(frames);
    // The input before the output is written: a host may pass one buffer
    // for both.
    meters_[0].Take(inputs[0], count);
    meters_[1].Take(inputs[1], count);
    bypass_.Process(core_, inputs[0], inputs[1], outputs[0], outputs[1], count);
    meters_[2].Take(outputs[0], count);
    meters_[3].Take(outputs[1], count);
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
