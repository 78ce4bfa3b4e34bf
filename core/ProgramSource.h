#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace corvalen {

class SettingsHandoff;
struct StateImage;
enum class StateScope : std::uint32_t;

// The programs an instance offers, and which of them is current: the
// VST 2 module's bank of sixteen alike programs, which its hosts rename and
// save (MakeDesignedBank, ProgramBank.cpp), or the factory presets, fixed,
// which the other formats offer (MakeFactoryPresetList, FactoryPresets.cpp).
// Whatever the kind, the core asks the same questions, under its lock; only
// Current may be read on any thread at any moment.
class ProgramSource {
public:
    virtual ~ProgramSource() = default;

    // Programs 0 to Count() - 1; every call below gives a program out of
    // range its neutral answer and changes nothing.
    virtual int Count() const = 0;
    int Current() const { return current_.load(std::memory_order_relaxed); }

    // Makes the program current and puts its settings in force, as one
    // change of the handoff.
    virtual bool Select(int program, SettingsHandoff& settings) = 0;
    // Factory preset `preset` (checked by the caller) put in force whole;
    // the factory presets also make it their current program.
    virtual void ApplyPreset(int preset, SettingsHandoff& settings) = 0;

    // The stored name, kMaxProgramName characters at most and a terminator.
    virtual bool Name(int program, char* name) const = 0;
    // The name a host lists.
    virtual bool Title(int program, char* text) const = 0;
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

private:
    std::atomic<int> current_{0};
};

// Throw std::bad_alloc when memory runs out.
std::unique_ptr<ProgramSource> MakeDesignedBank();
std::unique_ptr<ProgramSource> MakeFactoryPresetList();

} // namespace corvalen
