#pragma once

// corvalen render IN OUT: a sound file through the effect, tail appended.

#include "EffectHost.h"
#include "Render.h"

#include <string>

namespace corvalen::cli {

struct RenderRequest {
    std::string input;
    std::string output;
    EffectSetup setup;
    TailPolicy tail;
    bool quiet = false;
};

void RenderFile(const RenderRequest& request);

// Usage error when OUT names IN, by path or by file identity.
void RefuseOverwritingInput(const std::string& input, const std::string& output);

} // namespace corvalen::cli
