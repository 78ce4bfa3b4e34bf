/*
 * Turns presses, motion, wheel steps and keys into requests on commands_, using the layout's boxes
 * to find what lies under the pointer. Members hold the mode between events: typing while
 * typingIndex_ is 0 or more, dragging while dragIndex_ is, and the open menu, which gets button 1
 * presses before the controls do. A drag's edit opens in Press, takes its values from Motion and
 * closes on the release in Button.
 */
#include "formats/editor/PointerInput.h"

#include "formats/editor/ControlModel.h"
#include "formats/editor/EditorLayout.h"

#include <algorithm>
#include <cmath>

namespace corvalen::editor {

namespace {

// Two presses on one control within this long are a double-click.
constexpr std::uint32_t kDoubleClickMs = 400;

} // namespace

void PointerInput::EditWhole(int index, float shown)
{
    commands_.BeginEdit(index);
    commands_.Edit(index, shown);
    commands_.EndEdit(index);
}

bool PointerInput::Button(const Pointer& at, int button, bool press)
{
    if (press && typingIndex_ >= 0) {
        // A click anywhere ends the typing; only Enter sets the value.
        typingIndex_ = -1;
        commands_.Redraw();
    }
    // The press that ended the typing goes on from here and still acts on what lies under it.
    const int row = layout::RowAt(at.x, at.y);
    if (press && row >= 0 && !menu_.IsOpen() && (button == kRightButton || (button == 1 && at.control))) {
        typingIndex_ = row;
        typed_ = TypingStart(row, commands_.Shown(row));
        // Forgotten so that two presses with a typing press between them do not pass for a
        // double-click.
        lastPressRow_ = -1;
        commands_.Redraw();
        return true;
    }
    if (button != 1)
        return false;
    if (press)
        return Press(at);
    // The pointer's place is not tested, so a drag let go off its control still closes its edit.
    if (dragIndex_ >= 0) {
        commands_.EndEdit(dragIndex_);
        dragIndex_ = -1;
        commands_.Redraw();
    }
    return true;
}

bool PointerInput::Press(const Pointer& at)
{
    if (menu_.IsOpen())
        return PressInMenu(at);
    if (layout::kPresetPrevious.Contains(at.x, at.y)) {
        commands_.ChoosePreset(presets_.Chosen() - 1);
        return true;
    }
    if (layout::kPresetNext.Contains(at.x, at.y)) {
        commands_.ChoosePreset(presets_.Chosen() + 1);
        return true;
    }
    if (layout::kKeepMix.Contains(at.x, at.y)) {
        commands_.ToggleKeepMix();
        return true;
    }
    if (layout::kPresetName.Contains(at.x, at.y)) {
        menu_.Open();
        commands_.Redraw();
        return true;
    }

    const int row = layout::RowAt(at.x, at.y);
    if (row < 0)
        return false;
    const bool doubleClick = row == lastPressRow_ && at.timeMs - lastPressTime_ <= kDoubleClickMs;
    // After a double-click the row is forgotten: a third quick press starts a new pair instead of
    // setting the default again.
    lastPressRow_ = doubleClick ? -1 : row;
    lastPressTime_ = at.timeMs;
    if (doubleClick) {
        EditWhole(row, DefaultShown(row));
        return true;
    }
    if (IsSwitch(row)) {
        EditWhole(row, commands_.Shown(row) >= 0.5f ? 0.0f : 1.0f);
        return true;
    }
    dragIndex_ = row;
    dragStartX_ = at.x;
    dragStartPosition_ = PositionOf(row, commands_.Shown(row));
    dragFine_ = at.shift;
    commands_.BeginEdit(row);
    commands_.Redraw();
    return true;
}

bool PointerInput::PressInMenu(const Pointer& at)
{
    const layout::MenuSpot spot = layout::MenuSpotAt(at.x, at.y);
    if (spot.row < 0) {
        // Outside the menu: closes it, and nothing else.
        menu_.Close();
        commands_.Redraw();
        return true;
    }
    const int entry = menu_.At(spot.column, spot.row);
    // A press on an empty row is taken but leaves the menu open.
    if (entry < 0)
        return true;
    if (spot.column == layout::MenuColumn::kGroups) {
        if (entry != menu_.ShownGroup()) {
            menu_.ShowGroup(entry);
            commands_.Redraw();
        }
        return true;
    }
    menu_.Close();
    commands_.ChoosePreset(entry);
    commands_.Redraw();
    return true;
}

bool PointerInput::Motion(const Pointer& at)
{
    if (dragIndex_ < 0)
        return false;
    if (at.shift != dragFine_) {
        // Shift pressed or let go mid-drag: carry on from here at the new rate.
        dragStartX_ = at.x;
        // Without a new start, the whole distance since the press would be rescaled and the value
        // would jump.
        dragStartPosition_ = PositionOf(dragIndex_, commands_.Shown(dragIndex_));
        dragFine_ = at.shift;
    }
    // Worked from the drag's start, not from the last event, so rounding does not add up; the
    // room's row width sets the rate for the mix controls too.
    const float position = DraggedPosition(dragStartPosition_, at.x - dragStartX_, layout::kRowWidth, at.shift);
    commands_.Edit(dragIndex_, ShownAt(dragIndex_, position));
    return true;
}

bool PointerInput::Key(std::uint32_t key)
{
    if (typingIndex_ < 0)
        return false;
    const int index = typingIndex_;
    if (key == kEnter) {
        typingIndex_ = -1;
        // Text that yields no value ends the typing without an edit.
        if (const std::optional<float> value = TypedShown(index, typed_))
            EditWhole(index, *value);
        commands_.Redraw();
    } else if (key == kEscape) {
        typingIndex_ = -1;
        commands_.Redraw();
    } else if (key == kBackspace || key == kDelete) {
        if (!typed_.empty())
            typed_.pop_back();
        commands_.Redraw();
    } else if (key >= 32 && key < 127 && typed_.size() < 16) {
        typed_ += static_cast<char>(key);
        commands_.Redraw();
    }
    return true;
}

bool PointerInput::Wheel(const Pointer& at, double steps)
{
    if (const layout::MenuSpot spot = layout::MenuSpotAt(at.x, at.y); menu_.IsOpen() && spot.row >= 0) {
        // A row a step, the wheel up showing the rows above; a touchpad's
        // fraction of a step moves one row too.
        const int rows = static_cast<int>(std::max(1.0, std::round(std::fabs(steps))));
        // Steps of 0.2 move 1 row and steps of 2.6 move 3; a redraw is asked for only when Scroll
        // returns true.
        if (steps != 0.0 && menu_.Scroll(spot.column, steps > 0.0 ? -rows : rows))
            commands_.Redraw();
        return true;
    }
    // Off the menu's rows the wheel still reaches the controls, even while the menu is open.
    const int row = layout::RowAt(at.x, at.y);
    if (row < 0 || steps == 0.0)
        return false;
    if (IsSwitch(row)) {
        // Set by direction rather than toggled, so more steps the same way ask for the same value.
        EditWhole(row, steps > 0.0 ? 1.0f : 0.0f);
        return true;
    }
    EditWhole(row, ShownAt(row, WheelPosition(PositionOf(row, commands_.Shown(row)), steps, at.shift)));
    return true;
}

} // namespace corvalen::editor
