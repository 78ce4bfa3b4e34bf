#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace corvalen {

class SettingsHandoff;
struct Settings;
struct StateImage;
enum class StateScope : std::uint32_t;

// The programs an instance offers, and which of them is current: the
// VST 2 module's bank of sixteen alike programs, which its hosts rename and
// save (MakeDesignedBank, ProgramBank.cpp), or the factory presets, fixed,
// which the other formats offer (MakeFactoryPresetList, FactoryPresets.cpp).
// Whatever the kind, the core asks the same questions, under its lock; only
// Current and KeepsMix may be read on any thread at any moment.
class ProgramSource {
public:
    virtual ~ProgramSource() = default;

    // Programs 0 to Count() - 1; a program out of range gets false and
    // changes nothing.
    virtual int Count() const = 0;
    int Current() const { return current_.load(std::memory_order_relaxed); }

    // Makes the program current and puts its settings in force, as one
    // change of the handoff; Dry and Wet stay as they are while the mix is
    // kept.
    bool Select(int program, SettingsHandoff& settings)
    {
        if (!Has(program))
            return false;
        MakeCurrent(program);
        Recall(program, settings);
        return true;
    }
    // Factory preset `preset` (checked by the caller) put in force whole,
    // or its room alone while the mix is kept; the factory presets also
    // make it their current program.
    virtual void ApplyPreset(int preset, SettingsHandoff& settings) = 0;

    // Whether choosing a program or a preset keeps Dry and Wet (MixLock.h);
    // off as made. Not part of any state the programs save: the formats
    // that offer the lock keep it beside that state.
    void KeepMix(bool on) { keepMix_.store(on, std::memory_order_relaxed); }
    bool KeepsMix() const { return keepMix_.load(std::memory_order_relaxed); }

    // The stored name, kMaxProgramName characters at most and a terminator.
    bool Name(int program, char* name) const
    {
        if (!Has(program))
            return false;
        CopyName(program, name);
        return true;
    }
    // The name a host lists, within the same bound.
    bool Title(int program, char* text) const
    {
        if (!Has(program))
            return false;
        CopyTitle(program, text);
        return true;
    }
    // The current program's name, where names can change.
    virtual void Rename(const char* name) = 0;

    // Fills what the programs keep of a state: its scope (the one asked for,
    // where the kind has more than one), the current program and the
    // programs it holds. The settings in force are the core's.
    virtual void Save(StateScope asked, StateImage& image) const = 0;
    // Takes a decoded state's programs, or refuses it with nothing changed;
    // the core then puts its settings in force.
    virtual bool Load(const StateImage& image, StateScope expected) = 0;

protected:
    void MakeCurrent(int program) { current_.store(program, std::memory_order_relaxed); }
    // A program's or a preset's settings in force as one change, the mix
    // kept if it is.
    void PutInForce(const Settings& chosen, SettingsHandoff& settings) const;
    // Whether a program recalled value by value sets this one.
    bool Recalls(int setting) const;

private:
    bool Has(int program) const { return static_cast<unsigned>(program) < static_cast<unsigned>(Count()); }

    // For a program in range.
    virtual void Recall(int program, SettingsHandoff& settings) = 0;
    virtual void CopyName(int program, char* name) const = 0;
    virtual void CopyTitle(int program, char* text) const = 0;

    std::atomic<int> current_{0};
    std::atomic<bool> keepMix_{false};
};

// Throw std::bad_alloc when memory runs out.
std::unique_ptr<ProgramSource> MakeDesignedBank();
std::unique_ptr<ProgramSource> MakeFactoryPresetList();

} // namespace corvalen
