/*
 * Paints the preset bar and the menu below it from state it only reads: the chosen preset, the
 * values shown and the rows the menu has in sight. Boxes come from the layout, and shapes go down
 * back to front, so a ground must be filled before the text and marks on it. Font size, fill
 * colour and alignment stay set on the context, so each text uses the latest ones.
 */
#include "formats/editor/PresetBar.h"

#include "formats/editor/ControlsView.h"
#include "formats/editor/EditorLayout.h"
#include "formats/editor/Palette.h"

#include <string>

namespace corvalen::editor {

namespace {

using DGL_NAMESPACE::NanoVG;

// The side mirrors one triangle across the centre: at 1 the tip lies 5 units to the right and the
// base 4 to the left, at -1 the other way round.
void DrawStep(NanoVG& vg, const layout::Box& arrow, float side)
{
    vg.beginPath();
    vg.roundedRect(arrow.x, arrow.y, arrow.w, arrow.h, 4.0f);
    vg.fillColor(palette::kPresetGround);
    vg.fill();
    const float cx = arrow.x + arrow.w / 2.0f;
    const float cy = arrow.y + arrow.h / 2.0f;
    vg.beginPath();
    vg.moveTo(cx + 5.0f * side, cy);
    vg.lineTo(cx - 4.0f * side, cy - 6.0f);
    vg.lineTo(cx - 4.0f * side, cy + 6.0f);
    vg.closePath();
    vg.fillColor(palette::kText);
    vg.fill();
}

// At the right of a column's first or last row shown: rows lie above it
// (side -1) or below (side 1).
void DrawMore(NanoVG& vg, const layout::Box& cell, float side)
{
    // The mark spans 4 to 12 units in from the right edge, clear of a group's count, which ends 18
    // units in.
    const float cx = cell.x + cell.w - 8.0f;
    const float cy = cell.y + cell.h / 2.0f;
    vg.beginPath();
    // y grows downward, so side 1 puts the tip 4 below the middle and points down.
    vg.moveTo(cx, cy + 4.0f * side);
    vg.lineTo(cx - 4.0f, cy - 3.0f * side);
    vg.lineTo(cx + 4.0f, cy - 3.0f * side);
    vg.closePath();
    vg.fillColor(palette::kDimText);
    vg.fill();
}

} // namespace

void DrawPresetBar(NanoVG& vg, const PresetList& presets, const float* shown, bool keepMix)
{
    const layout::Box keep = layout::kKeepMix;
    DrawSwitch(vg, keep.x + 6.0f, keep.y + keep.h / 2.0f - kSwitchHeight / 2.0f, keepMix);
    vg.fontSize(13.0f);
    vg.fillColor(keepMix ? palette::kText : palette::kDimText);
    vg.textAlign(NanoVG::ALIGN_LEFT | NanoVG::ALIGN_MIDDLE);
    vg.text(keep.x + 12.0f + kSwitchWidth, keep.y + keep.h / 2.0f, "keep Dry/Wet", nullptr);

    DrawStep(vg, layout::kPresetPrevious, -1.0f);
    DrawStep(vg, layout::kPresetNext, 1.0f);
    const layout::Box box = layout::kPresetName;
    vg.beginPath();
    vg.roundedRect(box.x, box.y, box.w, box.h, 4.0f);
    vg.fillColor(palette::kPresetGround);
    vg.fill();
    vg.fontSize(15.0f);
    // With the mix kept, Dry and Wet are left out of the comparison, so moving them alone neither
    // dims the name nor adds the star.
    const bool matching = presets.ChosenIsShown(shown, keepMix);
    vg.fillColor(matching ? palette::kText : palette::kDimText);
    vg.textAlign(NanoVG::ALIGN_LEFT | NanoVG::ALIGN_MIDDLE);
    // An empty list still reports 0 as chosen, so the upper bound keeps At from reading past the
    // end; the box is then left blank.
    if (presets.Chosen() >= 0 && presets.Chosen() < presets.Count()) {
        const std::string name = presets.At(presets.Chosen()).name + (matching ? "" : " *");
        vg.text(box.x + 10.0f, box.y + box.h / 2.0f, name.c_str(), nullptr);
    }
}

void DrawPresetMenu(NanoVG& vg, const PresetList& presets, const PresetMenu& menu)
{
    using layout::MenuColumn;
    const layout::Box whole = layout::kPresetMenu;
    vg.beginPath();
    vg.rect(whole.x, whole.y, whole.w, whole.h);
    vg.fillColor(palette::kPresetGround);
    vg.fill();
    const layout::Box groups = layout::MenuColumnBox(MenuColumn::kGroups);
    vg.beginPath();
    vg.rect(groups.x, groups.y, groups.w, groups.h);
    vg.fillColor(palette::kDecayGround);
    vg.fill();

    // Out of range becomes -1, which lights no row and is kept from GroupOf, as that indexes
    // without a check.
    const int chosen = presets.Chosen() >= 0 && presets.Chosen() < presets.Count() ? presets.Chosen() : -1;
    vg.fontSize(13.0f);
    for (int row = 0; row < layout::kPresetMenuRows; ++row) {
        const int group = menu.At(MenuColumn::kGroups, row);
        if (group < 0)
            break;
        const layout::Box cell = layout::MenuCell(MenuColumn::kGroups, row);
        if (group == menu.ShownGroup()) {
            // Of a piece with the presets beside it, as a tab.
            vg.beginPath();
            vg.rect(cell.x, cell.y, cell.w, cell.h);
            vg.fillColor(palette::kPresetGround);
            vg.fill();
            vg.beginPath();
            vg.rect(cell.x, cell.y + 3.0f, 3.0f, cell.h - 6.0f);
            vg.fillColor(palette::kBarFill);
            vg.fill();
        }
        vg.fillColor(chosen >= 0 && presets.GroupOf(chosen) == group ? palette::kActive : palette::kText);
        vg.textAlign(NanoVG::ALIGN_LEFT | NanoVG::ALIGN_MIDDLE);
        vg.text(cell.x + 10.0f, cell.y + cell.h / 2.0f, presets.GroupName(group).c_str(), nullptr);
        // How many it holds, dimmed at the right.
        const std::string count = std::to_string(presets.GroupPresets(group).size());
        vg.fillColor(palette::kDimText);
        vg.textAlign(NanoVG::ALIGN_RIGHT | NanoVG::ALIGN_MIDDLE);
        vg.text(cell.x + cell.w - 18.0f, cell.y + cell.h / 2.0f, count.c_str(), nullptr);
    }

    // The group loop leaves the alignment at right for its counts; without this the titles would
    // end at their x instead of starting there.
    vg.textAlign(NanoVG::ALIGN_LEFT | NanoVG::ALIGN_MIDDLE);
    for (int row = 0; row < layout::kPresetMenuRows; ++row) {
        const int preset = menu.At(MenuColumn::kPresets, row);
        if (preset < 0)
            break;
        const layout::Box cell = layout::MenuCell(MenuColumn::kPresets, row);
        vg.fillColor(preset == chosen ? palette::kActive : palette::kText);
        vg.text(cell.x + 12.0f, cell.y + cell.h / 2.0f, presets.At(preset).title.c_str(), nullptr);
    }

    for (const MenuColumn column : {MenuColumn::kGroups, MenuColumn::kPresets}) {
        const int first = menu.FirstRow(column);
        if (first > 0)
            DrawMore(vg, layout::MenuCell(column, 0), -1.0f);
        // If 10 rows fit, a column of 14 scrolled to 4 gives 4 + 10 = 14, not below 14, so no mark
        // is drawn; scrolled to 3 it gives 13, and one is.
        if (first + layout::kPresetMenuRows < menu.Length(column))
            DrawMore(vg, layout::MenuCell(column, layout::kPresetMenuRows - 1), 1.0f);
    }
}

} // namespace corvalen::editor
