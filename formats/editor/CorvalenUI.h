#pragma once

#include "DistrhoUI.hpp"
#include "core/LevelMeter.h"
#include "core/Parameters.h"
#include "formats/editor/DecayWorker.h"
#include "formats/editor/EditorCommands.h"
#include "formats/editor/HeldSettings.h"
#include "formats/editor/PointerInput.h"
#include "formats/editor/PresetList.h"

#include <memory>

START_NAMESPACE_DISTRHO

// Corvalen's editor: a view of the plug-in. It holds the values the host
// hands it (in the units the host shows) and sends a musician's changes back
// as the host's own parameter changes, each inside an edit gesture so hosts
// record automation. It never reaches into the plug-in's instance.
//
// This class is the editor's side of DPF: the host's calls, the window, and
// the commands carried out against the host. The gestures are read by
// PointerInput, the parts drawn by the views (ControlsView, PresetBar,
// DecayView).
class CorvalenUI : public UI, private IdleCallback, private corvalen::editor::EditorCommands {
public:
    CorvalenUI();
    ~CorvalenUI() override;

protected:
    void parameterChanged(uint32_t index, float value) override;
    void programLoaded(uint32_t index) override;
    void stateChanged(const char* key, const char* value) override;
    void sampleRateChanged(double rate) override;

    void uiIdle() override;
    void uiReshape(uint width, uint height) override;
    void uiScaleFactorChanged(double scaleFactor) override;
    void onNanoDisplay() override;
    bool onMouse(const MouseEvent& event) override;
    bool onMotion(const MotionEvent& event) override;
    bool onScroll(const ScrollEvent& event) override;
    bool onKeyboard(const KeyboardEvent& event) override;
    bool onCharacterInput(const CharacterInputEvent& event) override;

private:
    // The window's size for a scale factor, and how far a user may shrink it.
    void SizeFor(double scaleFactor);
    static constexpr double kSmallest = 0.75;
    // Layout units to pixels, at the window's size now.
    double Zoom() const;
    // The pointer in layout units, whatever the scale.
    corvalen::editor::Pointer PointerAt(const Point<double>& pixels, uint modifiers, uint time) const;

    // The commands: a change of one control from the editor is shown here
    // at once and told to the host inside a gesture.
    float Shown(int index) const override { return shown_[index]; }
    void BeginEdit(int index) override;
    void Edit(int index, float shown) override;
    void EndEdit(int index) override;
    void ChoosePreset(int preset) override;
    void ToggleKeepMix() override;
    void ShowKeepMix(bool on);
    void Redraw() override { repaint(); }
    void EditWhole(int index, float shown);

    // After the settings held changed: the values shown follow them, and
    // the worker is asked for their decay.
    void FollowSettings();
    void MeasureDecay();
    // The worker's answer, drawn once it is taken.
    void TakeDecay();
    // While an answer is awaited, the window's own timer looks for it. Its
    // events are handled with the window's others, before DPF draws, so a
    // redraw asked there is drawn in the same pass; one asked in uiIdle,
    // after DPF drew, waits for the host's next call and then for the
    // display server to hand it back, two idle calls or more.
    void idleCallback() override;
    static constexpr uint kWatchMs = 4;
    bool watching_ = false;

    // What the plug-in holds, and its values as shown.
    corvalen::editor::HeldSettings held_;
    float shown_[corvalen::kNumSettings];
    corvalen::editor::PresetList presets_;
    corvalen::editor::PointerInput input_;
    // The plug-in's mix lock as the editor last set it or DPF handed it
    // over: choosing a preset leaves Dry and Wet as they are.
    bool keepMix_ = false;
    // The plug-in's levels, in dBFS: in left, in right, out left, out right.
    float levels_[4] = {corvalen::LevelMeter::kFloorDb, corvalen::LevelMeter::kFloorDb, corvalen::LevelMeter::kFloorDb,
                        corvalen::LevelMeter::kFloorDb};

    // The decay: measured on a thread of the editor's own, from the
    // settings held, by an engine of its own; the last answer, drawn.
    corvalen::editor::DecayWorker decayWorker_;
    std::unique_ptr<corvalen::editor::DecayResult> decay_;

    FontId font_ = -1;
    // Drawn again at the next idle after the window took a new size: the
    // frame drawn in the same turn can miss the resized surface.
    bool reshaped_ = false;
};

END_NAMESPACE_DISTRHO
