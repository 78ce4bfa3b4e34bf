#include "formats/editor/CorvalenUI.h"

#include "formats/editor/ControlModel.h"
#include "formats/editor/DecayView.h"
#include "formats/editor/EditorLayout.h"
#include "formats/editor/Report.h"

#include "extra/Base64.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

START_NAMESPACE_DISTRHO

namespace {

using corvalen::kNumSettings;
namespace ed = corvalen::editor;
namespace layout = corvalen::editor::layout;

// Two presses on one control within this long are a double-click.
constexpr uint kDoubleClickMs = 400;

const Color kBackground(24, 26, 30);
const Color kPanel(34, 37, 43);
const Color kText(226, 228, 232);
const Color kDimText(150, 155, 165);
const Color kBarTrack(52, 56, 64);
const Color kBarFill(96, 170, 220);
const Color kBarActive(140, 205, 245);

} // namespace

CorvalenUI::CorvalenUI()
    : UI(static_cast<uint>(layout::kWidth), static_cast<uint>(layout::kHeight)),
      presets_(ed::AvailablePresets())
{
    // The host's scale factor, applied here rather than by DGL's automatic
    // scaling, whose viewport does not follow the window in DPF 1.6: the
    // window grows by it, and the drawing and the pointer are scaled to the
    // layout's units.
    SizeFor(getScaleFactor());
    loadSharedResources();
    font_ = findFont(NANOVG_DEJAVU_SANS_TTF);
    FollowSettings();
}

void CorvalenUI::FollowSettings()
{
    for (int i = 0; i < kNumSettings; ++i)
        shown_[i] = held_.Shown(i);
    MeasureDecay();
    // Values that are a preset's name it, whoever set them.
    if (const int match = ed::MatchingPreset(presets_, shown_); match >= 0)
        chosenPreset_ = match;
    repaint();
}

void CorvalenUI::MeasureDecay()
{
    ed::DecaySettings settings;
    settings.settings = held_.Get();
    // The engine is made for the rates a host may run; another measures at 44.1 kHz.
    const double rate = getSampleRate();
    settings.sampleRate = rate >= 8000.0 && rate <= 384000.0 ? std::floor(rate) : 44100.0;
    decayWorker_.Request(settings);
}

void CorvalenUI::parameterChanged(uint32_t index, float value)
{
    if (index >= static_cast<uint32_t>(kNumSettings))
        return;
    if (held_.SetShown(static_cast<int>(index), value))
        FollowSettings();
}

void CorvalenUI::stateChanged(const char* key, const char* value)
{
    // The plug-in's whole state, the early reflections' decay with it.
    if (std::strcmp(key, "state") != 0)
        return;
    try {
        const std::vector<uint8_t> blob = d_getChunkFromBase64String(value);
        if (held_.LoadState(blob.data(), blob.size()))
            FollowSettings();
    } catch (const std::bad_alloc&) {
    }
}

void CorvalenUI::sampleRateChanged(double)
{
    // The decay is measured at the rate the plug-in runs.
    MeasureDecay();
}

void CorvalenUI::programLoaded(uint32_t index)
{
    // The plug-in applied the preset whole; the values follow as parameter
    // changes too, and find it held already.
    if (held_.ApplyPreset(static_cast<int>(index)))
        FollowSettings();
    if (index < presets_.size())
        chosenPreset_ = static_cast<int>(index);
    repaint();
}

void CorvalenUI::uiIdle()
{
    if (std::unique_ptr<ed::DecayResult> result = decayWorker_.Take()) {
        decay_ = std::move(result);
        ed::ReportDecay(*decay_);
        repaint();
    }
    if (reshaped_) {
        reshaped_ = false;
        repaint();
    }
}

void CorvalenUI::SizeFor(double scaleFactor)
{
    const double zoom = scaleFactor > 0.0 ? scaleFactor : 1.0;
    const uint width = static_cast<uint>(layout::kWidth * zoom + 0.5);
    const uint height = static_cast<uint>(layout::kHeight * zoom + 0.5);
    setGeometryConstraints(width, height, true, false);
    if (getWidth() != width || getHeight() != height)
        setSize(width, height);
}

void CorvalenUI::uiScaleFactorChanged(double scaleFactor)
{
    // A host that moves the window to a screen of another scale.
    SizeFor(scaleFactor);
}

void CorvalenUI::uiReshape(uint width, uint height)
{
    UI::uiReshape(width, height);
    reshaped_ = true;
}

double CorvalenUI::Unscaled(double pixels) const
{
    return pixels * layout::kWidth / static_cast<double>(getWidth());
}

int CorvalenUI::RowAt(double x, double y) const
{
    for (int i = 0; i < kNumSettings; ++i)
        if (layout::Row(i).Contains(x, y))
            return i;
    return -1;
}

void CorvalenUI::BeginEdit(int index)
{
    editParameter(static_cast<uint32_t>(index), true);
}

void CorvalenUI::Edit(int index, float shown)
{
    if (shown == shown_[index])
        return;
    setParameterValue(static_cast<uint32_t>(index), shown);
    if (held_.SetShown(index, shown))
        FollowSettings();
}

void CorvalenUI::EndEdit(int index)
{
    editParameter(static_cast<uint32_t>(index), false);
}

void CorvalenUI::EditWhole(int index, float shown)
{
    BeginEdit(index);
    Edit(index, shown);
    EndEdit(index);
}

void CorvalenUI::ChoosePreset(int preset)
{
    const int count = static_cast<int>(presets_.size());
    if (count == 0)
        return;
    preset = (preset % count + count) % count;
    chosenPreset_ = preset;
    ed::Report("chose %s", presets_[preset].name.c_str());
    // The plug-in applies the preset whole, as a program change does; the
    // values then reach the host as its own parameter changes (the plug-in
    // finds them in force already), so the host shows and saves them.
    setState("preset", presets_[preset].name.c_str());
    for (int i = 0; i < kNumSettings; ++i)
        EditWhole(i, ed::ShownAt(i, presets_[preset].values[i]));
    // Held whole, as the plug-in holds it, the early reflections with the
    // preset's own Time.
    if (held_.ApplyPreset(preset))
        FollowSettings();
    chosenPreset_ = preset;
    repaint();
}

bool CorvalenUI::onMouse(const MouseEvent& event)
{
    const double x = Unscaled(event.pos.getX());
    const double y = Unscaled(event.pos.getY());
    if (event.button != 1)
        return false;
    if (!event.press) {
        if (dragIndex_ >= 0) {
            EndEdit(dragIndex_);
            dragIndex_ = -1;
            repaint();
        }
        return true;
    }

    if (presetListOpen_) {
        presetListOpen_ = false;
        const layout::Box list = layout::kPresetList;
        if (list.Contains(x, y)) {
            const int column = static_cast<int>((x - list.x) / (list.w / 2.0f));
            const int row = static_cast<int>((y - list.y - 4.0f) / layout::kPresetListRow);
            const int preset = column * layout::kPresetListRows + row;
            if (row >= 0 && row < layout::kPresetListRows && preset < static_cast<int>(presets_.size()))
                ChoosePreset(preset);
        }
        repaint();
        return true;
    }
    if (layout::kPresetPrevious.Contains(x, y)) {
        ChoosePreset(chosenPreset_ - 1);
        return true;
    }
    if (layout::kPresetNext.Contains(x, y)) {
        ChoosePreset(chosenPreset_ + 1);
        return true;
    }
    if (layout::kPresetName.Contains(x, y)) {
        presetListOpen_ = true;
        repaint();
        return true;
    }

    const int row = RowAt(x, y);
    if (row < 0)
        return false;
    const bool doubleClick = row == lastPressRow_ && event.time - lastPressTime_ <= kDoubleClickMs;
    lastPressRow_ = doubleClick ? -1 : row;
    lastPressTime_ = event.time;
    if (doubleClick) {
        EditWhole(row, ed::DefaultShown(row));
        return true;
    }
    if (ed::IsSwitch(row)) {
        EditWhole(row, shown_[row] >= 0.5f ? 0.0f : 1.0f);
        return true;
    }
    dragIndex_ = row;
    dragStartX_ = x;
    dragStartPosition_ = ed::PositionOf(row, shown_[row]);
    dragFine_ = (event.mod & kModifierShift) != 0;
    BeginEdit(row);
    repaint();
    return true;
}

bool CorvalenUI::onMotion(const MotionEvent& event)
{
    if (dragIndex_ < 0)
        return false;
    const double x = Unscaled(event.pos.getX());
    const bool fine = (event.mod & kModifierShift) != 0;
    if (fine != dragFine_) {
        // Shift pressed or let go mid-drag: carry on from here at the new rate.
        dragStartX_ = x;
        dragStartPosition_ = ed::PositionOf(dragIndex_, shown_[dragIndex_]);
        dragFine_ = fine;
    }
    const float position = ed::DraggedPosition(dragStartPosition_, x - dragStartX_, layout::kRowWidth, fine);
    Edit(dragIndex_, ed::ShownAt(dragIndex_, position));
    return true;
}

bool CorvalenUI::onScroll(const ScrollEvent& event)
{
    const int row = RowAt(Unscaled(event.pos.getX()), Unscaled(event.pos.getY()));
    if (row < 0 || event.delta.getY() == 0.0)
        return false;
    const bool fine = (event.mod & kModifierShift) != 0;
    if (ed::IsSwitch(row)) {
        EditWhole(row, event.delta.getY() > 0.0 ? 1.0f : 0.0f);
        return true;
    }
    const float position = ed::WheelPosition(ed::PositionOf(row, shown_[row]), event.delta.getY(), fine);
    EditWhole(row, ed::ShownAt(row, position));
    return true;
}

void CorvalenUI::onNanoDisplay()
{
    const float zoom = static_cast<float>(getWidth()) / layout::kWidth;
    scale(zoom, zoom);
    fontFaceId(font_);

    beginPath();
    rect(0, 0, layout::kWidth, layout::kHeight);
    fillColor(kBackground);
    fill();

    DrawHeader();
    for (int i = 0; i < kNumSettings; ++i)
        DrawControl(i);
    ed::DrawDecay(*this, decay_.get());
    if (presetListOpen_)
        DrawPresetList();
}

void CorvalenUI::DrawHeader()
{
    fontSize(22.0f);
    fillColor(kText);
    textAlign(ALIGN_LEFT | ALIGN_MIDDLE);
    text(layout::kRowsLeft, 26.0f, "Corvalen", nullptr);

    for (const float side : {-1.0f, 1.0f}) {
        const layout::Box arrow = side < 0.0f ? layout::kPresetPrevious : layout::kPresetNext;
        beginPath();
        roundedRect(arrow.x, arrow.y, arrow.w, arrow.h, 4.0f);
        fillColor(kPanel);
        fill();
        const float cx = arrow.x + arrow.w / 2.0f;
        const float cy = arrow.y + arrow.h / 2.0f;
        beginPath();
        moveTo(cx + 5.0f * side, cy);
        lineTo(cx - 4.0f * side, cy - 6.0f);
        lineTo(cx - 4.0f * side, cy + 6.0f);
        closePath();
        fillColor(kText);
        fill();
    }
    const layout::Box box = layout::kPresetName;
    beginPath();
    roundedRect(box.x, box.y, box.w, box.h, 4.0f);
    fillColor(kPanel);
    fill();
    fontSize(15.0f);
    const bool matching = ed::MatchingPreset(presets_, shown_) == chosenPreset_;
    fillColor(matching ? kText : kDimText);
    textAlign(ALIGN_LEFT | ALIGN_MIDDLE);
    if (chosenPreset_ >= 0 && chosenPreset_ < static_cast<int>(presets_.size())) {
        // A preset moved away from shows as edited.
        const std::string name = presets_[chosenPreset_].name + (matching ? "" : " *");
        text(box.x + 10.0f, box.y + box.h / 2.0f, name.c_str(), nullptr);
    }
}

void CorvalenUI::DrawControl(int index)
{
    const corvalen::ParameterInfo& info = corvalen::Parameter(index);
    const layout::Box row = layout::Row(index);
    const layout::Box bar = layout::Bar(index);

    fontSize(14.0f);
    fillColor(kText);
    textAlign(ALIGN_LEFT | ALIGN_BASELINE);
    text(row.x, row.y + 17.0f, info.name, nullptr);
    char value[32];
    ed::FormatValue(index, shown_[index], value, sizeof value);
    textAlign(ALIGN_RIGHT | ALIGN_BASELINE);
    text(row.x + row.w, row.y + 17.0f, value, nullptr);

    beginPath();
    roundedRect(bar.x, bar.y, bar.w, bar.h, 3.0f);
    fillColor(kBarTrack);
    fill();
    const float position = ed::IsSwitch(index) ? (shown_[index] >= 0.5f ? 1.0f : 0.0f) : ed::PositionOf(index, shown_[index]);
    if (position > 0.0f) {
        beginPath();
        roundedRect(bar.x, bar.y, bar.w * position, bar.h, 3.0f);
        fillColor(index == dragIndex_ ? kBarActive : kBarFill);
        fill();
    }
}

void CorvalenUI::DrawPresetList()
{
    const layout::Box list = layout::kPresetList;
    beginPath();
    rect(list.x, list.y, list.w, list.h);
    fillColor(kPanel);
    fill();
    fontSize(13.0f);
    textAlign(ALIGN_LEFT | ALIGN_MIDDLE);
    for (int p = 0; p < static_cast<int>(presets_.size()) && p < 2 * layout::kPresetListRows; ++p) {
        const float x = list.x + 10.0f + static_cast<float>(p / layout::kPresetListRows) * list.w / 2.0f;
        const float y = list.y + 4.0f + (static_cast<float>(p % layout::kPresetListRows) + 0.5f) * layout::kPresetListRow;
        fillColor(p == chosenPreset_ ? kBarActive : kText);
        text(x, y, presets_[p].name.c_str(), nullptr);
    }
}

UI* createUI()
{
    return new CorvalenUI();
}

END_NAMESPACE_DISTRHO
