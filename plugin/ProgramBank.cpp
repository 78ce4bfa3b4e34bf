// The program calls of ACorvalen: the bank itself is a plain array of entries.

#include "ACorvalen.h"

#include "BoundedText.h"

#include <cstdio>

namespace corvalen {

void ACorvalen::setProgram(vst2::VstInt32 program)
{
    if (static_cast<std::uint32_t>(program) >= kNumPrograms)
        return;
    currentProgram = program;
    const ProgramEntry& entry = programs[program];
    for (int i = 0; i < Corvalen::kNumParameters; ++i)
        setParameter(i, entry.values[i]);
}

void ACorvalen::setProgramName(char* name)
{
    CopyBounded(programs[currentProgram].name, name, vst2::kVstMaxProgNameLen);
}

void ACorvalen::getProgramName(char* name)
{
    // "name number" must fit the host's 24 characters. The number is what
    // tells programs apart when several share a name, so the stored name
    // gives way: a 24-character name shows its first 21 before " 16".
    const int number = currentProgram + 1;
    const int numberWidth = number < 10 ? 2 : 3; // the space and the digits
    const int nameRoom = vst2::kVstMaxProgNameLen - numberWidth;
    std::snprintf(name, vst2::kVstMaxProgNameLen + 1, "%.*s %d", nameRoom, programs[currentProgram].name, number);
}

} // namespace corvalen
