#pragma once

// The decay panel: the broadband figures on top, the energy decay curves by
// octave band below them, and a table of T30 and EDT by band. Drawn from
// the last measurement the worker finished; "measuring" until the first.

#include "formats/editor/DecayWorker.h"
#include "NanoVG.hpp"


namespace corvalen::editor {

void DrawDecay(DGL_NAMESPACE::NanoVG& vg, const DecayResult* result);

} // namespace corvalen::editor
