/*
 * Draws the control rows from a ControlsState and keeps nothing between calls. DrawControls writes
 * the two section titles, then passes each index to DrawControl, which draws the name, the value
 * or the typing field, and a switch or a bar. NanoVG's font size, colour and alignment persist, so
 * each row sets its own.
 */
#include "formats/editor/ControlsView.h"

#include "analysis/FigureText.h"
#include "core/Parameters.h"
#include "formats/editor/ControlModel.h"
#include "formats/editor/EditorLayout.h"
#include "formats/editor/Palette.h"

#include <cmath>

namespace corvalen::editor {

namespace {

using DGL_NAMESPACE::NanoVG;

// The T30 beside Time stands out once it is this far from the Time set:
// a Time the engine cannot reach.
constexpr double kReachedWithin = 0.15;

// Uses the font size DrawControl has set. The field ends at the row's right edge, in the value's
// place, with the caret after the last character.
void DrawTyping(NanoVG& vg, const layout::Box& row, const std::string& typed)
{
    const float w = 110.0f;
    const float x = row.x + row.w - w;
    vg.beginPath();
    vg.roundedRect(x, row.y + 3.0f, w, 19.0f, 3.0f);
    vg.fillColor(palette::kPresetGround);
    vg.fill();
    vg.strokeColor(palette::kActive);
    vg.strokeWidth(1.0f);
    vg.stroke();
    vg.fillColor(palette::kText);
    vg.textAlign(NanoVG::ALIGN_RIGHT | NanoVG::ALIGN_BASELINE);
    const std::string text = typed + "|";
    vg.text(row.x + row.w - 6.0f, row.y + 17.0f, text.c_str(), nullptr);
}

void DrawRoomT30(NanoVG& vg, float time, double t30)
{
    const layout::Box box = layout::RoomT30();
    // The tolerance is a ratio: with Time at 2.0 s, a T30 of 2.2 s is off by 0.10 and stays dim,
    // while 2.4 s is off by 0.20 and takes the warning colour.
    const bool reached = std::fabs(t30 / time - 1.0) <= kReachedWithin;
    vg.fontSize(12.0f);
    vg.fillColor(reached ? palette::kDimText : palette::kWarning);
    vg.textAlign(NanoVG::ALIGN_CENTER | NanoVG::ALIGN_BASELINE);
    const std::string text = "room T30 " + analysis::SecondsText(t30);
    vg.text(box.x + box.w / 2.0f, box.y + 17.0f, text.c_str(), nullptr);
}

void DrawControl(NanoVG& vg, int index, const ControlsState& state)
{
    const ParameterInfo& info = Parameter(index);
    const layout::Box row = layout::Row(index);
    const layout::Box bar = layout::Bar(index);
    const float shown = state.shown[index];

    vg.fontSize(14.0f);
    vg.fillColor(palette::kText);
    vg.textAlign(NanoVG::ALIGN_LEFT | NanoVG::ALIGN_BASELINE);
    vg.text(row.x, row.y + 17.0f, info.name, nullptr);
    if (index == state.typing) {
        DrawTyping(vg, row, state.typed);
    } else {
        char value[32];
        FormatValue(index, shown, value, sizeof value);
        vg.textAlign(NanoVG::ALIGN_RIGHT | NanoVG::ALIGN_BASELINE);
        vg.text(row.x + row.w, row.y + 17.0f, value, nullptr);
    }
    // Compares with the value in force, not the text being typed. It changes the font size and
    // alignment, so it follows the row's own text.
    if (index == kReverbTime && state.roomT30)
        DrawRoomT30(vg, shown, *state.roomT30);

    if (IsSwitch(index)) {
        DrawSwitch(vg, bar.x, bar.y + bar.h / 2.0f - kSwitchHeight / 2.0f, shown >= 0.5f);
        return;
    }
    vg.beginPath();
    vg.roundedRect(bar.x, bar.y, bar.w, bar.h, 3.0f);
    vg.fillColor(palette::kTrack);
    vg.fill();
    const float position = PositionOf(index, shown);
    // The fill follows the travel, not the value in its unit; at zero only the track shows.
    if (position > 0.0f) {
        vg.beginPath();
        vg.roundedRect(bar.x, bar.y, bar.w * position, bar.h, 3.0f);
        vg.fillColor(index == state.dragged ? palette::kActive : palette::kBarFill);
        vg.fill();
    }
}

} // namespace

void DrawSwitch(NanoVG& vg, float x, float y, bool on)
{
    const float r = kSwitchHeight / 2.0f;
    vg.beginPath();
    vg.roundedRect(x, y, kSwitchWidth, kSwitchHeight, r);
    vg.fillColor(on ? palette::kBarFill : palette::kTrack);
    vg.fill();
    vg.beginPath();
    // With a height of 16, r is 8: the knob's centre is at x + 8 when off and x + 26 when on,
    // leaving 2 units of track around it.
    vg.circle(on ? x + kSwitchWidth - r : x + r, y + r, r - 2.0f);
    vg.fillColor(palette::kKnob);
    vg.fill();
}

void DrawControls(NanoVG& vg, const ControlsState& state)
{
    vg.fontSize(14.0f);
    vg.fillColor(palette::kText);
    vg.textAlign(NanoVG::ALIGN_LEFT | NanoVG::ALIGN_BASELINE);
    vg.text(layout::kRowsLeft, layout::kMixTitleBaseline, "Mix (on the wet signal)", nullptr);
    vg.text(layout::kRowsLeft, layout::kDenseTitleBaseline, "Dense voice (beyond the classic tail)", nullptr);
    for (int i = 0; i < kNumSettings; ++i)
        DrawControl(vg, i, state);
}

} // namespace corvalen::editor
