#include "core/PluginCore.h"

#include <new>

namespace corvalen {
namespace {

// The bus fades as the engine does: over the smooth engine's fade, at once
// in the exact one.
std::unique_ptr<WetBus> MakeBus(const Corvalen& engine)
{
    return std::make_unique<WetBus>(engine.SampleRate(), engine.GetMotion() == Motion::kSmooth ? engine.SmoothingFrames() : 0);
}

} // namespace

PluginCore::PluginCore(std::int32_t sampleRate, Motion motion, Programs programs, Voices voices)
    : engine_(std::make_unique<Corvalen>(sampleRate, motion, voices)),
      bus_(MakeBus(*engine_)),
      applied_(DefaultSettings()),
      settings_(applied_),
      programs_(programs == Programs::kFactoryPresets ? MakeFactoryPresetList() : MakeDesignedBank())
{
    // Made here, so that choosing a preset later never builds the table.
    FactoryPresetSettings(0);
    // Program 0 as a host's first program change applies it to the new
    // engine: its room, with the decay the engine was built with, first.
    Tune(*engine_, applied_);
    bus_->Tune(applied_);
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
    return programs_->Count();
}

void PluginCore::SetProgram(int program)
{
    const ControlLock::Hold hold(bankLock_);
    programs_->Select(program, settings_);
}

bool PluginCore::ApplyPreset(int preset)
{
    if (!IsFactoryPreset(preset))
        return false;
    const ControlLock::Hold hold(bankLock_);
    programs_->ApplyPreset(preset, settings_);
    return true;
}

void PluginCore::KeepMix(bool on)
{
    const ControlLock::Hold hold(bankLock_);
    programs_->KeepMix(on);
}

void PluginCore::SetProgramName(const char* name)
{
    const ControlLock::Hold hold(bankLock_);
    programs_->Rename(name);
}

bool PluginCore::GetProgramName(int program, char* name) const
{
    const ControlLock::Hold hold(bankLock_);
    return programs_->Name(program, name);
}

bool PluginCore::GetProgramTitle(int program, char* text) const
{
    const ControlLock::Hold hold(bankLock_);
    return programs_->Title(program, text);
}

std::size_t PluginCore::SaveState(StateScope scope, std::uint8_t* out) const
{
    StateImage image;
    {
        const ControlLock::Hold hold(bankLock_);
        programs_->Save(scope, image);
        image.live = settings_.Read();
    }
    return EncodeState(image, out);
}

bool PluginCore::LoadState(const std::uint8_t* data, std::size_t size, StateScope expected)
{
    StateImage image;
    if (!DecodeState(data, size, image))
        return false;
    const ControlLock::Hold hold(bankLock_);
    if (!programs_->Load(image, expected))
        return false;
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
    std::unique_ptr<WetBus> bus;
    try {
        fresh = std::make_unique<Corvalen>(rate, motion, engine_->GetVoices());
        bus = MakeBus(*fresh);
    } catch (const std::bad_alloc&) {
        return false; // the running engine is still whole and in use
    }
    // The same settings, the tap gains' decay included, give the same sound
    // at the new rate as a fresh instance that was set the same way.
    Tune(*fresh, applied_);
    bus->Tune(applied_);
    engine_ = std::move(fresh);
    bus_ = std::move(bus);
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
    bus_->Flush(*engine_);
}

void PluginCore::TakeSettings()
{
    Settings next;
    if (settings_.Take(next)) {
        Tune(*engine_, next, &applied_);
        bus_->Tune(next);
        applied_ = next;
    }
}

void PluginCore::Process(const float* inL, const float* inR, float* outL, float* outR, std::int32_t frames)
{
    TakeSettings();
    bus_->Process(*engine_, inL, inR, outL, outR, frames);
}

} // namespace corvalen
