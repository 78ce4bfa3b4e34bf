#pragma once

#include "core/ControlLock.h"
#include "core/Parameters.h"
#include "engine/Corvalen.h"
#include "engine/WetBus.h"
#include "core/FactoryPresets.h"
#include "core/ProgramBank.h"
#include "core/ProgramSource.h"
#include "core/SettingsHandoff.h"
#include "core/StateBlob.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace corvalen {

// One instance of the plug-in, whatever the format: the engine built for
// the host's rate, its programs, the settings in force and the
// tuning history the sound depends on, and the state that holds them all.
// Format adapters translate their host's calls into these and keep nothing
// of their own.
//
// Threads: the control calls may come from any thread while audio runs;
// they reach the audio thread through the handoff and take effect at the
// next block. SetSampleRate and Reset follow the hosts' rule for switching
// an effect on and off: never while Process runs.
class PluginCore {
public:
    static constexpr std::int32_t kDefaultRate = 44100;

    // What the programs are: the VST 2 module's bank of sixteen alike
    // programs, which its hosts rename and save, or the factory presets,
    // fixed, which the other formats offer. Either way a fresh instance
    // makes program 0's sound of the design, and the first factory preset
    // is that sound. Each kind answers for its programs (ProgramSource.h);
    // the core asks them under its lock.
    enum class Programs { kDesignedBank, kFactoryPresets };

    // Throws std::bad_alloc when the engine cannot be built. The motion and
    // the voices are the engine's for the instance's whole life, across rate
    // changes; a format that offers no dense controls builds the design's
    // voice alone, and a state that asks for the dense voice then plays the
    // design's, keeping the setting to save again.
    explicit PluginCore(std::int32_t sampleRate = kDefaultRate, Motion motion = Motion::kExact,
                        Programs programs = Programs::kDesignedBank, Voices voices = Voices::kDesignAndDense);
    PluginCore(const PluginCore&) = delete;
    PluginCore& operator=(const PluginCore&) = delete;

    // Control side. A value equal to the one in force changes nothing, so a
    // host that hands back every value it restored or already sent leaves
    // the sound as it is.
    void SetParameter(int index, float value);
    float GetParameter(int index) const;
    void GetParameterDisplay(int index, char* text) const;

    // Programs 0 to NumPrograms() - 1; any other index changes nothing.
    int NumPrograms() const;
    void SetProgram(int program);
    int GetProgram() const { return programs_->Current(); }
    // The factory presets keep their names.
    void SetProgramName(const char* name);
    // The stored name, kMaxProgramName characters at most and a terminator.
    // False, with nothing written, for a program out of range.
    bool GetProgramName(int program, char* name) const;
    // The name a host lists: "name number" (ComposeProgramTitle) in the
    // designed bank, whose names can be alike; a factory preset's own name.
    bool GetProgramTitle(int program, char* text) const;

    // Factory preset 0 to kNumFactoryPresets - 1 (FactoryPresets.h), in any
    // instance: all its settings at once. Where the programs are the
    // factory presets it becomes the current program too. False, with
    // nothing changed, for an index out of range.
    bool ApplyPreset(int preset);

    // The mix lock: while it is on, a program change and a factory preset
    // set the room and leave Dry and Wet as they are (MixLock.h). Off in a
    // new instance. It is no part of SaveState's blob, whose bytes it never
    // changes; a format that offers it saves it beside the blob. The VST 2
    // module has none.
    void KeepMix(bool on);
    bool KeepsMix() const { return programs_->KeepsMix(); }

    // The state as a blob (StateBlob.h): the bank, or the current program,
    // each with the settings in force. Save writes at most kMaxStateSize
    // bytes and returns the size; a blob that does not check out in every
    // field is refused and changes nothing. With the factory presets the
    // state is always the factory one (the scope is the designed bank's
    // question), and a state of the designed bank, as these formats saved
    // it before they had presets, loads its settings in force, the sound
    // saved, and its current program.
    std::size_t SaveState(StateScope scope, std::uint8_t* out) const;
    bool LoadState(const std::uint8_t* data, std::size_t size, StateScope expected);

    // Audio side. False, with the running engine kept, for a rate out of
    // range or when memory for a new engine runs out.
    bool SetSampleRate(std::int32_t rate);
    // The rate as a host gives it, truncated to whole hertz. Compared before
    // the conversion, so NaN, an infinite or a huge rate never reaches the
    // integer cast; they keep the running engine like any rate out of range.
    bool SetHostRate(double rate);
    std::int32_t SampleRate() const { return engine_->SampleRate(); }
    // A new engine of the other motion, the settings kept; false, with the
    // running engine kept, when memory runs out. Switched off only, like
    // SetSampleRate.
    bool SetMotion(Motion motion);
    void Reset();
    void Process(const float* inL, const float* inR, float* outL, float* outR, std::int32_t frames);

    // The engine as tuned by the last block, for tests and long-run checks.
    // Read-only: its settings reach it only through the handoff.
    const Corvalen& Engine() const { return *engine_; }

private:
    void TakeSettings();
    bool Rebuild(std::int32_t rate, Motion motion);

    // Audio side: the engine, the mix controls' bus it runs through, and
    // the settings they are tuned to.
    std::unique_ptr<Corvalen> engine_;
    std::unique_ptr<WetBus> bus_;
    Settings applied_;

    SettingsHandoff settings_;

    // Control side: the programs, which the audio side never reads.
    mutable ControlLock bankLock_;
    const std::unique_ptr<ProgramSource> programs_;
};

} // namespace corvalen
