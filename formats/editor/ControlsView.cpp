#include "formats/editor/ControlsView.h"

#include "core/Parameters.h"
#include "formats/editor/ControlModel.h"
#include "formats/editor/EditorLayout.h"
#include "formats/editor/Palette.h"

namespace corvalen::editor {

namespace {

using DGL_NAMESPACE::NanoVG;

void DrawControl(NanoVG& vg, int index, float shown, bool dragged)
{
    const ParameterInfo& info = Parameter(index);
    const layout::Box row = layout::Row(index);
    const layout::Box bar = layout::Bar(index);

    vg.fontSize(14.0f);
    vg.fillColor(palette::kText);
    vg.textAlign(NanoVG::ALIGN_LEFT | NanoVG::ALIGN_BASELINE);
    vg.text(row.x, row.y + 17.0f, info.name, nullptr);
    char value[32];
    FormatValue(index, shown, value, sizeof value);
    vg.textAlign(NanoVG::ALIGN_RIGHT | NanoVG::ALIGN_BASELINE);
    vg.text(row.x + row.w, row.y + 17.0f, value, nullptr);

    vg.beginPath();
    vg.roundedRect(bar.x, bar.y, bar.w, bar.h, 3.0f);
    vg.fillColor(palette::kTrack);
    vg.fill();
    const float position = IsSwitch(index) ? (shown >= 0.5f ? 1.0f : 0.0f) : PositionOf(index, shown);
    if (position > 0.0f) {
        vg.beginPath();
        vg.roundedRect(bar.x, bar.y, bar.w * position, bar.h, 3.0f);
        vg.fillColor(dragged ? palette::kActive : palette::kBarFill);
        vg.fill();
    }
}

} // namespace

void DrawControls(NanoVG& vg, const float* shown, int dragged)
{
    vg.fontSize(14.0f);
    vg.fillColor(palette::kText);
    vg.textAlign(NanoVG::ALIGN_LEFT | NanoVG::ALIGN_BASELINE);
    vg.text(layout::kRowsLeft, layout::kMixTitleBaseline, "Mix (on the wet signal)", nullptr);
    for (int i = 0; i < kNumSettings; ++i)
        DrawControl(vg, i, shown[i], i == dragged);
}

} // namespace corvalen::editor
