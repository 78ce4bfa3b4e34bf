#pragma once

// corvalen render IN OUT: a sound file through the effect, tail appended.
// "-" as IN reads standard input, as OUT writes standard output.

#include "cli/EffectHost.h"
#include "cli/Render.h"

#include <optional>
#include <string>

namespace corvalen::cli {

struct RenderRequest {
    std::string input;
    std::string output;
    EffectSetup setup;
    TailPolicy tail;
    std::optional<std::string> type; // the output's container, as an extension names it
    std::optional<int> sampleFormat; // SF_FORMAT_PCM_16...; none: as the input, if the output holds it
    bool dither = true;              // TPDF, when the output has 16 bits or fewer
    bool quiet = false;
};

void RenderFile(const RenderRequest& request);

// Usage error when OUT names IN, by path or by file identity, or names the
// file redirected to standard input when IN is "-".
void RefuseOverwritingInput(const std::string& input, const std::string& output);

} // namespace corvalen::cli
