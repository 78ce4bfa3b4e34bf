#pragma once

#include "engine/Parameters.h"

#include <array>

namespace corvalen {

inline constexpr int kNumPrograms = 16;
// Names are at most this many characters; hosts' program texts are too.
inline constexpr int kMaxProgramName = 24;

inline constexpr bool IsProgram(int program)
{
    return static_cast<unsigned>(program) < static_cast<unsigned>(kNumPrograms);
}

// One program: its normalized values in index order (small rooms last) and a name.
struct ProgramEntry {
    float values[kNumSettings];
    char name[kMaxProgramName + 1];

    // Every program starts as this: the table's defaults, named "---".
    static ProgramEntry Initial();
    // Stores at most kMaxProgramName characters of the text, and nothing
    // past its terminator, so that equal names are equal bytes.
    void Rename(const char* text);
};

using ProgramBank = std::array<ProgramEntry, kNumPrograms>;

ProgramBank InitialBank();

// What a host lists for a program: its name, a space and its number from 1,
// within kMaxProgramName characters. The number tells programs apart when
// several share a name, so a long name gives way to it.
void ComposeProgramTitle(const ProgramEntry& entry, int program, char* text);

} // namespace corvalen
