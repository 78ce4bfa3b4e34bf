#include "formats/editor/CorvalenUI.h"

#include "core/MixLock.h"
#include "formats/dpf/ParameterIndex.h"
#include "formats/dpf/StateText.h"
#include "formats/editor/ControlModel.h"
#include "formats/editor/ControlsView.h"
#include "formats/editor/DecayView.h"
#include "formats/editor/MeterView.h"
#include "formats/editor/EditorLayout.h"
#include "formats/editor/Palette.h"
#include "formats/editor/PresetBar.h"
#include "formats/editor/Report.h"

#include "extra/Base64.hpp"

#include <algorithm>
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

CorvalenUI::~CorvalenUI()
{
    if (watching_)
        removeIdleCallback(this);
}

void CorvalenUI::FollowSettings()
{
    for (int i = 0; i < kNumSettings; ++i)
        shown_[i] = held_.Shown(i);
    MeasureDecay();
    presets_.Follow(shown_, keepMix_);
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
    // Where the window cannot keep a timer, uiIdle looks for the answer.
    if (!watching_)
        watching_ = addIdleCallback(this, kWatchMs);
}

void CorvalenUI::TakeDecay()
{
    bool awaited = false;
    if (std::unique_ptr<ed::DecayResult> result = decayWorker_.Take(&awaited)) {
        decay_ = std::move(result);
        ed::ReportDecay(*decay_);
        repaint();
    }
    if (watching_ && !awaited)
        watching_ = !removeIdleCallback(this);
}

void CorvalenUI::idleCallback()
{
    TakeDecay();
}

void CorvalenUI::parameterChanged(uint32_t index, float value)
{
    if (const int meter = corvalen::MeterOf(index); meter >= 0) {
        // Drawn only when the bar moves by a pixel or so.
        if (std::fabs(value - levels_[meter]) >= 0.25f || (value <= ed::kMeterFloorDb) != (levels_[meter] <= ed::kMeterFloorDb)) {
            if ((value > ed::kMeterFloorDb) != (levels_[meter] > ed::kMeterFloorDb))
                ed::Report("meter %d %s %.1f", meter, value > ed::kMeterFloorDb ? "up" : "down", value);
            levels_[meter] = value;
            repaint();
        }
        return;
    }
    const int setting = corvalen::SettingOf(index);
    if (setting < 0 || setting >= kNumSettings)
        return;
    if (held_.SetShown(setting, value))
        FollowSettings();
}

void CorvalenUI::stateChanged(const char* key, const char* value)
{
    // The plug-in's lock, as a session restored it or as this editor set
    // it before it was closed.
    if (std::strcmp(key, corvalen::dpf::kKeepMixKey) == 0) {
        bool on = false;
        if (corvalen::dpf::ReadKeepMix(value, std::strlen(value), on) && on != keepMix_)
            ShowKeepMix(on);
        return;
    }
    // The plug-in's whole state, the early reflections' decay with it.
    if (std::strcmp(key, corvalen::dpf::kStateKey) != 0)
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
    // The plug-in applied the preset whole, or its room with the mix kept;
    // the values follow as parameter changes too, and find it held already.
    if (held_.ApplyPreset(static_cast<int>(index), keepMix_))
        FollowSettings();
    if (index < static_cast<uint32_t>(presets_.Count()))
        presets_.Choose(static_cast<int>(index));
    repaint();
}

void CorvalenUI::uiIdle()
{
    // Taken here, the answer would be drawn later than the timer draws it.
    if (!watching_)
        TakeDecay();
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
    // A user or a host may make it larger or somewhat smaller, in the
    // layout's proportions; the drawing follows the size it is given.
    setGeometryConstraints(static_cast<uint>(width * kSmallest + 0.5), static_cast<uint>(height * kSmallest + 0.5), true, false);
    if (getWidth() != width || getHeight() != height)
        setSize(width, height);
}

double CorvalenUI::Zoom() const
{
    // A host that does not keep the proportions gets the whole drawing in
    // the window, at the top left.
    return std::min(static_cast<double>(getWidth()) / layout::kWidth, static_cast<double>(getHeight()) / layout::kHeight);
}

void CorvalenUI::uiScaleFactorChanged(double scaleFactor)
{
    // A host that moves the window to a screen of another scale.
    SizeFor(scaleFactor);
}

void CorvalenUI::uiReshape(uint width, uint height)
{
    UI::uiReshape(width, height);
    ed::Report("size %u %u", width, height);
    reshaped_ = true;
}

ed::Pointer CorvalenUI::PointerAt(const Point<double>& pixels, uint modifiers, uint time) const
{
    const double zoom = Zoom();
    return {pixels.getX() / zoom, pixels.getY() / zoom, (modifiers & kModifierShift) != 0, time,
            (modifiers & kModifierControl) != 0};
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
    // The plug-in applies the preset as a program change does, whole or,
    // with the mix lock on, its room alone; the values it changed then
    // reach the host as its own parameter changes (the plug-in finds them
    // in force already), so the host shows and saves them.
    setState(corvalen::dpf::kPresetKey, presets_.At(preset).name.c_str());
    for (int i = 0; i < kNumSettings; ++i)
        if (corvalen::SetByChoice(i, keepMix_))
            EditWhole(i, ed::ShownAt(i, presets_.At(preset).values[i]));
    // Held as the plug-in holds it, the early reflections with the
    // preset's own Time.
    if (held_.ApplyPreset(preset, keepMix_))
        FollowSettings();
    presets_.Choose(preset);
    repaint();
}

void CorvalenUI::ToggleKeepMix()
{
    // The plug-in holds the lock and saves it with the session; the editor
    // shows it and hears back from DPF when it opens again.
    setState(corvalen::dpf::kKeepMixKey, keepMix_ ? "0" : "1");
    ShowKeepMix(!keepMix_);
}

// With the mix kept, the room alone names the preset in force.
void CorvalenUI::ShowKeepMix(bool on)
{
    keepMix_ = on;
    ed::Report("keep mix %s", keepMix_ ? "on" : "off");
    presets_.Follow(shown_, keepMix_);
    repaint();
}

bool CorvalenUI::onKeyboard(const KeyboardEvent& event)
{
    // The keys that edit; the characters typed come as text, below, with
    // Shift and the keyboard's layout applied ('%', not '5').
    if (!event.press || input_.Typing() < 0)
        return false;
    // Return comes as a carriage return, the keypad's Enter as a line feed.
    switch (event.key) {
    case '\r':
    case '\n':
        return input_.Key(ed::PointerInput::kEnter);
    case kKeyEscape:
    case kKeyBackspace:
    case kKeyDelete:
        return input_.Key(event.key);
    default:
        return true;
    }
}

bool CorvalenUI::onCharacterInput(const CharacterInputEvent& event)
{
    if (input_.Typing() < 0 || event.character < 32 || event.character == 127)
        return false;
    return input_.Key(event.character);
}

bool CorvalenUI::onMouse(const MouseEvent& event)
{
    const int typing = input_.Typing();
    const ed::PresetMenu::View menu = input_.Menu().Now();
    const bool taken = input_.Button(PointerAt(event.pos, event.mod, event.time), static_cast<int>(event.button), event.press);
    if (input_.Typing() != typing && input_.Typing() >= 0)
        ed::Report("typing %s", corvalen::Parameter(input_.Typing()).symbol);
    if (input_.Menu().Now() != menu)
        ed::ReportPresetMenu(input_.Menu(), presets_);
    return taken;
}

bool CorvalenUI::onMotion(const MotionEvent& event)
{
    return input_.Motion(PointerAt(event.pos, event.mod, event.time));
}

bool CorvalenUI::onScroll(const ScrollEvent& event)
{
    const ed::PresetMenu::View menu = input_.Menu().Now();
    const bool taken = input_.Wheel(PointerAt(event.pos, event.mod, event.time), event.delta.getY());
    if (input_.Menu().Now() != menu)
        ed::ReportPresetMenu(input_.Menu(), presets_);
    return taken;
}

void CorvalenUI::onNanoDisplay()
{
    const float zoom = static_cast<float>(Zoom());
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
    ed::DrawMeters(*this, levels_);
    ed::DrawPresetBar(*this, presets_, shown_, keepMix_);
    ed::ControlsState controls{shown_, input_.Dragged(), input_.Typing(), input_.Typed(), {}};
    if (decay_)
        controls.roomT30 = decay_->report.broadband.t30;
    ed::DrawControls(*this, controls);
    ed::DrawDecay(*this, decay_.get());
    if (input_.PresetListOpen())
        ed::DrawPresetMenu(*this, presets_, input_.Menu());
}

UI* createUI()
{
    return new CorvalenUI();
}

END_NAMESPACE_DISTRHO
