#pragma once

// The presets' menu as it stands: open or not, the group whose presets it
// shows beside the groups, and how far each column is scrolled. It opens
// on the chosen preset's group with that preset in sight; a column moves
// only as far as it has rows to show.

#include "formats/editor/EditorLayout.h"
#include "formats/editor/PresetList.h"

namespace corvalen::editor {

class PresetMenu {
public:
    explicit PresetMenu(const PresetList& presets) : presets_(presets) {}

    bool IsOpen() const { return open_; }
    void Open();
    void Close() { open_ = false; }

    // The group whose presets are shown, or -1 for an empty list.
    int ShownGroup() const { return group_; }
    // Shows a group's presets from its first.
    void ShowGroup(int group);

    // How many rows a column holds in all, the first one shown, and what
    // a row shown holds: a group, a preset, or -1 for nothing.
    int Length(layout::MenuColumn column) const;
    int FirstRow(layout::MenuColumn column) const { return first_[Index(column)]; }
    int At(layout::MenuColumn column, int row) const;
    // Moves a column on by rows (back for fewer than none); false when it
    // cannot move that way.
    bool Scroll(layout::MenuColumn column, int rows);

    struct View {
        bool open;
        int group;
        int firstGroup;
        int firstPreset;
        bool operator==(const View&) const = default;
    };
    View Now() const { return {open_, group_, first_[0], first_[1]}; }

private:
    static int Index(layout::MenuColumn column) { return column == layout::MenuColumn::kGroups ? 0 : 1; }
    // Scrolls a column as little as it takes to show one of its entries.
    void Reveal(layout::MenuColumn column, int entry);

    const PresetList& presets_;
    bool open_ = false;
    int group_ = -1;
    int first_[2] = {0, 0};
};

} // namespace corvalen::editor
