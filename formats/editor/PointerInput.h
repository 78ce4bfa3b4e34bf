#pragma once

// The pointer's gestures on the editor, in layout units: a drag moves a
// control (a tenth as far with Shift, which may be pressed or let go
// mid-drag), a click turns a switch over, a double-click restores program
// 0's value, the wheel steps a control, and the preset bar steps through
// the presets or opens their menu, where a click on a group shows its
// presets, a click on a preset chooses it, the wheel scrolls the column
// under the pointer, and a click outside closes it. A right-click or a Ctrl-click on a control opens a field to
// type its value in: Enter sets it, as one gesture, Escape or a click
// elsewhere leaves it as it was. What a gesture changes it asks of the
// editor's commands.

#include "formats/editor/EditorCommands.h"
#include "formats/editor/PresetList.h"
#include "formats/editor/PresetMenu.h"

#include <cstdint>
#include <string>

namespace corvalen::editor {

struct Pointer {
    double x, y;
    bool shift;
    std::uint32_t timeMs;
    bool control = false;
};

class PointerInput {
public:
    PointerInput(EditorCommands& commands, const PresetList& presets) : commands_(commands), presets_(presets), menu_(presets) {}

    // Each true when the editor took the event. Buttons as DGL numbers
    // them: 1 the left, 2 the right, 3 the middle.
    static constexpr int kRightButton = 2;
    bool Button(const Pointer& at, int button, bool press);
    bool Motion(const Pointer& at);
    bool Wheel(const Pointer& at, double steps);
    // A key while a value is typed: a character (its code point), or one
    // of the keys below.
    bool Key(std::uint32_t key);
    static constexpr std::uint32_t kBackspace = 8;
    static constexpr std::uint32_t kEnter = 13;
    static constexpr std::uint32_t kEscape = 27;
    static constexpr std::uint32_t kDelete = 127;

    // The control being dragged, or -1.
    int Dragged() const { return dragIndex_; }
    bool PresetListOpen() const { return menu_.IsOpen(); }
    const PresetMenu& Menu() const { return menu_; }
    // The control whose value is being typed, or -1, and the text so far.
    int Typing() const { return typingIndex_; }
    const std::string& Typed() const { return typed_; }

private:
    bool Press(const Pointer& at);
    bool PressInMenu(const Pointer& at);
    void EditWhole(int index, float shown);

    EditorCommands& commands_;
    const PresetList& presets_;
    PresetMenu menu_;
    int typingIndex_ = -1;
    std::string typed_;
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
