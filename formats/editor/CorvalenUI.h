#pragma once

#include "DistrhoUI.hpp"
#include "core/Parameters.h"
#include "formats/editor/DecayWorker.h"
#include "formats/editor/HeldSettings.h"
#include "formats/editor/PresetList.h"

#include <memory>

#include <vector>

START_NAMESPACE_DISTRHO

// Corvalen's editor: a view of the plug-in. It holds the values the host
// hands it (in the units the host shows) and sends a musician's changes back
// as the host's own parameter changes, each inside an edit gesture so hosts
// record automation. It never reaches into the plug-in's instance.
class CorvalenUI : public UI {
public:
    CorvalenUI();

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

private:
    // The window's size for a scale factor, at least the layout's.
    void SizeFor(double scaleFactor);
    // The pointer in layout units, whatever the scale.
    double Unscaled(double pixels) const;
    int RowAt(double x, double y) const;

    // A change of one control from the editor: the value shown here at
    // once, the host told inside a gesture.
    void BeginEdit(int index);
    void Edit(int index, float shown);
    void EndEdit(int index);
    void EditWhole(int index, float shown);
    void ChoosePreset(int preset);
    // After the settings held changed: the values shown follow them, and
    // the worker is asked for their decay.
    void FollowSettings();
    void MeasureDecay();

    void DrawHeader();
    void DrawControl(int index);
    void DrawPresetList();

    // What the plug-in holds, and its values as shown.
    corvalen::editor::HeldSettings held_;
    float shown_[corvalen::kNumSettings];
    std::vector<corvalen::editor::Preset> presets_;
    int chosenPreset_ = 0;
    bool presetListOpen_ = false;

    // The drag in progress, if any.
    int dragIndex_ = -1;
    double dragStartX_ = 0.0;
    float dragStartPosition_ = 0.0f;
    bool dragFine_ = false;
    // The last press, to tell a double-click.
    int lastPressRow_ = -1;
    uint lastPressTime_ = 0;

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
