#include "formats/editor/CorvalenUI.h"

#include "formats/dpf/ParameterIndex.h"
#include "formats/editor/ControlModel.h"
#include "formats/editor/ControlsView.h"
#include "formats/editor/DecayView.h"
#include "formats/editor/EditorLayout.h"
#include "formats/editor/Palette.h"
#include "formats/editor/PresetBar.h"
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
namespace palette = corvalen::editor::palette;

} // namespace

CorvalenUI::CorvalenUI()
    : UI(static_cast<uint>(layout::kWidth), static_cast<uint>(layout::kHeight)),
      input_(*this, presets_)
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
    presets_.Follow(shown_);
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
    // The host's bypass is no setting of the editor's.
    const int setting = corvalen::SettingOf(index);
    if (setting < 0 || setting >= kNumSettings)
        return;
    if (held_.SetShown(setting, value))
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
    if (index < static_cast<uint32_t>(presets_.Count()))
        presets_.Choose(static_cast<int>(index));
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

ed::Pointer CorvalenUI::PointerAt(const Point<double>& pixels, uint modifiers, uint time) const
{
    const double width = static_cast<double>(getWidth());
    return {pixels.getX() * layout::kWidth / width, pixels.getY() * layout::kWidth / width, (modifiers & kModifierShift) != 0, time};
}

void CorvalenUI::BeginEdit(int index)
{
    editParameter(corvalen::HostParameterOf(index), true);
}

void CorvalenUI::Edit(int index, float shown)
{
    if (shown == shown_[index])
        return;
    setParameterValue(corvalen::HostParameterOf(index), shown);
    if (held_.SetShown(index, shown))
        FollowSettings();
}

void CorvalenUI::EndEdit(int index)
{
    editParameter(corvalen::HostParameterOf(index), false);
}

void CorvalenUI::EditWhole(int index, float shown)
{
    BeginEdit(index);
    Edit(index, shown);
    EndEdit(index);
}

void CorvalenUI::ChoosePreset(int preset)
{
    if (!presets_.Choose(preset))
        return;
    preset = presets_.Chosen();
    ed::Report("chose %s", presets_.At(preset).name.c_str());
    // The plug-in applies the preset whole, as a program change does; the
    // values then reach the host as its own parameter changes (the plug-in
    // finds them in force already), so the host shows and saves them.
    setState("preset", presets_.At(preset).name.c_str());
    for (int i = 0; i < kNumSettings; ++i)
        EditWhole(i, ed::ShownAt(i, presets_.At(preset).values[i]));
    // Held whole, as the plug-in holds it, the early reflections with the
    // preset's own Time.
    if (held_.ApplyPreset(preset))
        FollowSettings();
    presets_.Choose(preset);
    repaint();
}

bool CorvalenUI::onMouse(const MouseEvent& event)
{
    return input_.Button(PointerAt(event.pos, event.mod, event.time), static_cast<int>(event.button), event.press);
}

bool CorvalenUI::onMotion(const MotionEvent& event)
{
    return input_.Motion(PointerAt(event.pos, event.mod, event.time));
}

bool CorvalenUI::onScroll(const ScrollEvent& event)
{
    return input_.Wheel(PointerAt(event.pos, event.mod, event.time), event.delta.getY());
}

void CorvalenUI::onNanoDisplay()
{
    const float zoom = static_cast<float>(getWidth()) / layout::kWidth;
    scale(zoom, zoom);
    fontFaceId(font_);

    beginPath();
    rect(0, 0, layout::kWidth, layout::kHeight);
    fillColor(palette::kBackground);
    fill();

    fontSize(22.0f);
    fillColor(palette::kText);
    textAlign(ALIGN_LEFT | ALIGN_MIDDLE);
    text(layout::kRowsLeft, 26.0f, "Corvalen", nullptr);
    ed::DrawPresetBar(*this, presets_, shown_);
    ed::DrawControls(*this, shown_, input_.Dragged());
    ed::DrawDecay(*this, decay_.get());
    if (input_.PresetListOpen())
        ed::DrawPresetList(*this, presets_);
}

UI* createUI()
{
    return new CorvalenUI();
}

END_NAMESPACE_DISTRHO
