#include "core/ProgramBank.h"

#include "core/Parameters.h"

#include <cstdio>
#include <cstring>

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

} // namespace corvalen
