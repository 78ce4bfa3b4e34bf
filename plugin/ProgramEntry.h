#pragma once

#include "AEffect.h"

namespace corvalen {

// One program of the bank. A default-made entry is the bank's initial
// program; only its name ever changes afterwards.
struct ProgramEntry {
    float values[8] = {0.5f, 0.1f, 0.3f, 0.7f, 0.9f, 0.8f, 0.6f, 1.0f};
    char name[vst2::kVstMaxProgNameLen + 1] = "---";
};

} // namespace corvalen
