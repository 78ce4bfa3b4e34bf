#pragma once

// The presets at the top of the editor: the one chosen between a step back
// and a step on, and the menu of them all that a click on its name opens
// over the decay panel, its groups and their presets where the layout puts
// them.

#include "formats/editor/PresetList.h"
#include "formats/editor/PresetMenu.h"

#include "NanoVG.hpp"

namespace corvalen::editor {

// A preset moved away from shows dimmed and marked as edited; beside it,
// the switch that keeps Dry and Wet when a preset is chosen.
void DrawPresetBar(DGL_NAMESPACE::NanoVG& vg, const PresetList& presets, const float* shown, bool keepMix);
// The groups with the one shown marked and the chosen preset's lit, the
// shown group's presets with the chosen one lit, and a mark at either end
// of a column that has rows beyond it.
void DrawPresetMenu(DGL_NAMESPACE::NanoVG& vg, const PresetList& presets, const PresetMenu& menu);

} // namespace corvalen::editor
