#pragma once

// The presets at the top of the editor: the one chosen between a step back
// and a step on, and the list of them all that a click on its name opens
// over the decay panel, its cells where the layout puts them.

#include "formats/editor/PresetList.h"

#include "NanoVG.hpp"

namespace corvalen::editor {

// A preset moved away from shows dimmed and marked as edited; beside it,
// the switch that keeps Dry and Wet when a preset is chosen.
void DrawPresetBar(DGL_NAMESPACE::NanoVG& vg, const PresetList& presets, const float* shown, bool keepMix);
void DrawPresetList(DGL_NAMESPACE::NanoVG& vg, const PresetList& presets);

} // namespace corvalen::editor
