#include "core/PluginCore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

namespace corvalen {

PluginCore::PluginCore(std::int32_t sampleRate, Motion motion, Programs programs)
    : engine_(std::make_unique<Corvalen>(sampleRate, motion)),
      applied_(DefaultSettings()),
      settings_(applied_),
      kind_(programs),
      programs_(InitialBank())
{
    // Made here, so that choosing a preset later never builds the table.
    FactoryPresetSettings(0);
    // Program 0 as a host's first program change applies it to the new
    // engine: its room, with the decay the engine was built with, first.
    Tune(*engine_, applied_);
}

void PluginCore::SetParameter(int index, float value)
{
    SettingsHandoff::Change(settings_).Set(index, value);
}

float PluginCore::GetParameter(int index) const
{
    return IsSetting(index) ? settings_.Value(index) : 0.0f;
}

void PluginCore::GetParameterDisplay(int index, char* text) const
{
    FormatDisplay(index, GetParameter(index), text);
}

int PluginCore::NumPrograms() const
{
    return kind_ == Programs::kFactoryPresets ? kNumFactoryPresets : kNumPrograms;
}

void PluginCore::SetProgram(int program)
{
    if (kind_ == Programs::kFactoryPresets) {
        ApplyPreset(program);
        return;
    }
    if (!IsProgram(program))
        return;
    const ControlLock::Hold hold(bankLock_);
    currentProgram_.store(program, std::memory_order_relaxed);
    SettingsHandoff::Change change(settings_);
    for (int i = 0; i < kNumSettings; ++i)
        change.Set(i, programs_[program].values[i]);
}

bool PluginCore::ApplyPreset(int preset)
{
    if (!IsFactoryPreset(preset))
        return false;
    const ControlLock::Hold hold(bankLock_);
    if (kind_ == Programs::kFactoryPresets)
        currentProgram_.store(preset, std::memory_order_relaxed);
    SettingsHandoff::Change(settings_).Restore(FactoryPresetSettings(preset));
    return true;
}

void PluginCore::SetProgramName(const char* name)
{
    if (kind_ == Programs::kFactoryPresets)
        return;
    const ControlLock::Hold hold(bankLock_);
    programs_[GetProgram()].Rename(name);
}

bool PluginCore::GetProgramName(int program, char* name) const
{
    if (kind_ == Programs::kFactoryPresets)
        return GetProgramTitle(program, name);
    if (!IsProgram(program))
        return false;
    const ControlLock::Hold hold(bankLock_);
    std::memcpy(name, programs_[program].name, sizeof programs_[program].name);
    return true;
}

bool PluginCore::GetProgramTitle(int program, char* text) const
{
    if (kind_ == Programs::kFactoryPresets) {
        if (!IsFactoryPreset(program))
            return false;
        std::snprintf(text, kMaxProgramName + 1, "%s", FactoryPresetAt(program).name);
        return true;
    }
    if (!IsProgram(program))
        return false;
    const ControlLock::Hold hold(bankLock_);
    ComposeProgramTitle(programs_[program], program, text);
    return true;
}

std::size_t PluginCore::SaveState(StateScope scope, std::uint8_t* out) const
{
    StateImage image;
    image.scope = kind_ == Programs::kFactoryPresets ? StateScope::kFactory : scope;
    {
        const ControlLock::Hold hold(bankLock_);
        image.currentProgram = GetProgram();
        if (image.scope == StateScope::kBank)
            image.programs = programs_;
        else if (image.scope == StateScope::kProgram)
            image.programs[0] = programs_[image.currentProgram];
        image.live = settings_.Read();
    }
    return EncodeState(image, out);
}

bool PluginCore::LoadState(const std::uint8_t* data, std::size_t size, StateScope expected)
{
    StateImage image;
    if (!DecodeState(data, size, image))
        return false;
    if (kind_ == Programs::kFactoryPresets) {
        const ControlLock::Hold hold(bankLock_);
        // A program's state names no program of this bank; a bank's does.
        if (image.scope != StateScope::kProgram)
            currentProgram_.store(image.currentProgram, std::memory_order_relaxed);
        SettingsHandoff::Change(settings_).Restore(image.live);
        return true;
    }
    if (image.scope != expected)
        return false;
    const ControlLock::Hold hold(bankLock_);
    if (image.scope == StateScope::kBank) {
        programs_ = image.programs;
        currentProgram_.store(image.currentProgram, std::memory_order_relaxed);
    } else {
        // A program's state becomes the current program, values and name.
        ProgramEntry& entry = programs_[GetProgram()];
        std::copy(std::begin(image.live.values), std::end(image.live.values), entry.values);
        std::memcpy(entry.name, image.programs[0].name, sizeof entry.name);
    }
    SettingsHandoff::Change(settings_).Restore(image.live);
    return true;
}

bool PluginCore::SetSampleRate(std::int32_t rate)
{
    if (rate < Corvalen::kMinSampleRate || rate > Corvalen::kMaxSampleRate)
        return false;
    if (rate == engine_->SampleRate())
        return true;
    return Rebuild(rate, engine_->GetMotion());
}

bool PluginCore::SetMotion(Motion motion)
{
    return motion == engine_->GetMotion() || Rebuild(engine_->SampleRate(), motion);
}

bool PluginCore::Rebuild(std::int32_t rate, Motion motion)
{
    std::unique_ptr<Corvalen> fresh;
    try {
        fresh = std::make_unique<Corvalen>(rate, motion);
    } catch (const std::bad_alloc&) {
        return false; // the running engine is still whole and in use
    }
    // The same settings, the tap gains' decay included, give the same sound
    // at the new rate as a fresh instance that was set the same way.
    Tune(*fresh, applied_);
    engine_ = std::move(fresh);
    return true;
}

bool PluginCore::SetHostRate(double rate)
{
    if (!(rate >= Corvalen::kMinSampleRate && rate < Corvalen::kMaxSampleRate + 1.0))
        return false;
    return SetSampleRate(static_cast<std::int32_t>(rate));
}

void PluginCore::Reset()
{
    engine_->Flush();
}

void PluginCore::TakeSettings()
{
    Settings next;
    if (settings_.Take(next)) {
        Tune(*engine_, next, &applied_);
        applied_ = next;
    }
}

void PluginCore::Process(const float* inL, const float* inR, float* outL, float* outR, std::int32_t frames)
{
    TakeSettings();
    engine_->PerformDSPLoop(inL, inR, outL, outR, frames);
}

} // namespace corvalen
