#pragma once

// The controls: a row for every entry of the core's parameter table, each
// drawn from the entry alone (its name, its value as a musician reads it,
// a bar for its travel or a full or empty one for a switch), where the
// layout puts that row. A new entry in the table is drawn with nothing
// written here.

#include "NanoVG.hpp"

namespace corvalen::editor {

// `shown`: every control's value in its unit; `dragged`: the control being
// dragged, or -1.
void DrawControls(DGL_NAMESPACE::NanoVG& vg, const float* shown, int dragged);

} // namespace corvalen::editor
