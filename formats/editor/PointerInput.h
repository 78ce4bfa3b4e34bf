#pragma once

// The pointer's gestures on the editor, in layout units: a drag moves a
// control (a tenth as far with Shift, which may be pressed or let go
// mid-drag), a click turns a switch over, a double-click restores program
// 0's value, the wheel steps a control, and the preset bar steps through
// the presets or opens their list, where a click chooses one and any click
// closes it. What a gesture changes it asks of the editor's commands.

#include "formats/editor/EditorCommands.h"
#include "formats/editor/PresetList.h"

#include <cstdint>

namespace corvalen::editor {

struct Pointer {
    double x, y;
    bool shift;
    std::uint32_t timeMs;
};

class PointerInput {
public:
    PointerInput(EditorCommands& commands, const PresetList& presets) : commands_(commands), presets_(presets) {}

    // Each true when the editor took the event.
    bool Button(const Pointer& at, int button, bool press);
    bool Motion(const Pointer& at);
    bool Wheel(const Pointer& at, double steps);

    // The control being dragged, or -1.
    int Dragged() const { return dragIndex_; }
    bool PresetListOpen() const { return presetListOpen_; }

private:
    bool Press(const Pointer& at);
    void EditWhole(int index, float shown);

    EditorCommands& commands_;
    const PresetList& presets_;
    bool presetListOpen_ = false;
    // The drag in progress, if any.
    int dragIndex_ = -1;
    double dragStartX_ = 0.0;
    float dragStartPosition_ = 0.0f;
    bool dragFine_ = false;
    // The last press, to tell a double-click.
    int lastPressRow_ = -1;
    std::uint32_t lastPressTime_ = 0;
};

} // namespace corvalen::editor
