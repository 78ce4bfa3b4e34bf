#include "core/ProgramBank.h"

#include "core/FactoryPresets.h"
#include "core/Parameters.h"
#include "core/ProgramSource.h"
#include "core/SettingsHandoff.h"
#include "core/StateBlob.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

namespace corvalen {

ProgramEntry ProgramEntry::Initial()
{
    ProgramEntry entry{};
    for (int i = 0; i < kNumSettings; ++i)
        entry.values[i] = Parameter(i).defaultValue;
    entry.Rename("---");
    return entry;
}

void ProgramEntry::Rename(const char* text)
{
    std::memset(name, 0, sizeof name);
    std::memcpy(name, text, strnlen(text, kMaxProgramName));
}

ProgramBank InitialBank()
{
    ProgramBank bank;
    bank.fill(ProgramEntry::Initial());
    return bank;
}

void ComposeProgramTitle(const ProgramEntry& entry, int program, char* text)
{
    const int number = program + 1;
    const int numberWidth = number < 10 ? 2 : 3; // the space and the digits
    std::snprintf(text, kMaxProgramName + 1, "%.*s %d", kMaxProgramName - numberWidth, entry.name, number);
}

namespace {

// The bank as the design has it: a program change sets the program's values
// one by one, and a host renames the current program and saves either the
// whole bank or the current program.
class DesignedBank final : public ProgramSource {
public:
    int Count() const override { return kNumPrograms; }

    // The bank keeps its programs and the current one.
    void ApplyPreset(int preset, SettingsHandoff& settings) override { PutInForce(FactoryPresetSettings(preset), settings); }

    void Rename(const char* name) override { programs_[Current()].Rename(name); }

    void Save(StateScope asked, StateImage& image) const override
    {
        image.scope = asked;
        image.currentProgram = Current();
        if (asked == StateScope::kBank)
            image.programs = programs_;
        else if (asked == StateScope::kProgram)
            image.programs[0] = programs_[image.currentProgram];
    }

    // Only the scope the host asks for: a program's state where it restores
    // a program, the bank's where it restores the bank.
    bool Load(const StateImage& image, StateScope expected) override
    {
        if (image.scope != expected)
            return false;
        if (image.scope == StateScope::kBank) {
            programs_ = image.programs;
            MakeCurrent(image.currentProgram);
        } else {
            // A program's state becomes the current program, values and name.
            ProgramEntry& entry = programs_[Current()];
            std::copy(std::begin(image.live.values), std::end(image.live.values), entry.values);
            std::memcpy(entry.name, image.programs[0].name, sizeof entry.name);
        }
        return true;
    }

private:
    // The values set one at a time, as the host's own sets would come.
    void Recall(int program, SettingsHandoff& settings) override
    {
        SettingsHandoff::Change change(settings);
        for (int i = 0; i < kNumSettings; ++i)
            if (Recalls(i))
                change.Set(i, programs_[program].values[i]);
    }

    void CopyName(int program, char* name) const override
    {
        std::memcpy(name, programs_[program].name, sizeof programs_[program].name);
    }

    // "name number": the names can be alike.
    void CopyTitle(int program, char* text) const override { ComposeProgramTitle(programs_[program], program, text); }

    ProgramBank programs_ = InitialBank();
};

} // namespace

std::unique_ptr<ProgramSource> MakeDesignedBank()
{
    return std::make_unique<DesignedBank>();
}

} // namespace corvalen
