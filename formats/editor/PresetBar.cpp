#include "formats/editor/PresetBar.h"

#include "formats/editor/ControlsView.h"
#include "formats/editor/EditorLayout.h"
#include "formats/editor/Palette.h"

#include <string>

namespace corvalen::editor {

namespace {

using DGL_NAMESPACE::NanoVG;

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
    const bool matching = presets.ChosenIsShown(shown, keepMix);
    vg.fillColor(matching ? palette::kText : palette::kDimText);
    vg.textAlign(NanoVG::ALIGN_LEFT | NanoVG::ALIGN_MIDDLE);
    if (presets.Chosen() >= 0 && presets.Chosen() < presets.Count()) {
        const std::string name = presets.At(presets.Chosen()).name + (matching ? "" : " *");
        vg.text(box.x + 10.0f, box.y + box.h / 2.0f, name.c_str(), nullptr);
    }
}

void DrawPresetList(NanoVG& vg, const PresetList& presets)
{
    const layout::Box list = layout::kPresetList;
    vg.beginPath();
    vg.rect(list.x, list.y, list.w, list.h);
    vg.fillColor(palette::kPresetGround);
    vg.fill();
    vg.fontSize(13.0f);
    vg.textAlign(NanoVG::ALIGN_LEFT | NanoVG::ALIGN_MIDDLE);
    for (int p = 0; p < presets.Count() && p < layout::kPresetListColumns * layout::kPresetListRows; ++p) {
        const layout::Box cell = layout::PresetCell(p);
        const Preset& preset = presets.At(p);
        // Where a group begins: a rule above its first entry and its name
        // at the right, dimmed; the entries show their titles alone.
        if (!preset.group.empty() && (p == 0 || presets.At(p - 1).group != preset.group)) {
            vg.beginPath();
            vg.moveTo(cell.x + 6.0f, cell.y + 0.5f);
            vg.lineTo(cell.x + cell.w - 6.0f, cell.y + 0.5f);
            vg.strokeColor(palette::kTrack);
            vg.strokeWidth(1.0f);
            vg.stroke();
            vg.fontSize(10.0f);
            vg.fillColor(palette::kDimText);
            vg.textAlign(NanoVG::ALIGN_RIGHT | NanoVG::ALIGN_MIDDLE);
            vg.text(cell.x + cell.w - 8.0f, cell.y + cell.h / 2.0f, preset.group.c_str(), nullptr);
            vg.fontSize(13.0f);
            vg.textAlign(NanoVG::ALIGN_LEFT | NanoVG::ALIGN_MIDDLE);
        }
        vg.fillColor(p == presets.Chosen() ? palette::kActive : palette::kText);
        vg.text(cell.x + 10.0f, cell.y + cell.h / 2.0f, preset.title.c_str(), nullptr);
    }
}

} // namespace corvalen::editor
