#pragma once

// The controls: a row for every entry of the core's parameter table, each
// drawn from the entry alone (its name, its value as a musician reads it,
// a bar for its travel or a switch, on or off), where the layout puts that
// row. A new entry in the table is drawn with nothing written here.

#include "NanoVG.hpp"

#include <optional>
#include <string>

namespace corvalen::editor {

struct ControlsState {
    const float* shown;      // every control's value in its unit
    int dragged = -1;        // the control being dragged, or -1
    int typing = -1;         // the control whose value is being typed, or -1
    std::string typed;       // the text typed so far
    // The T30 of the wet response the settings give, shown beside Time.
    std::optional<double> roomT30;
};

void DrawControls(DGL_NAMESPACE::NanoVG& vg, const ControlsState& state);

// A switch as plug-ins draw one: a track with a knob, at the right when on.
void DrawSwitch(DGL_NAMESPACE::NanoVG& vg, float x, float y, bool on);
inline constexpr float kSwitchWidth = 34.0f;
inline constexpr float kSwitchHeight = 16.0f;

} // namespace corvalen::editor
