/*
 * Keeps the menu's scroll positions and shown group, and turns a visible row into a group or
 * preset index. Rows count from the top of the view, entries from the start of the column, and the
 * column's first shown entry links the two.
 */
#include "formats/editor/PresetMenu.h"

#include <algorithm>

namespace corvalen::editor {

using layout::MenuColumn;

void PresetMenu::Open()
{
    open_ = true;
    group_ = -1;
    first_[0] = first_[1] = 0;
    // The list's chosen index is 0 even when it is empty, so GroupOf must not be asked; the menu
    // opens with no rows.
    if (presets_.Count() == 0)
        return;
    const int chosen = presets_.Chosen();
    group_ = presets_.GroupOf(chosen);
    const std::vector<int>& members = presets_.GroupPresets(group_);
    Reveal(MenuColumn::kGroups, group_);
    Reveal(MenuColumn::kPresets, static_cast<int>(std::find(members.begin(), members.end(), chosen) - members.begin()));
}

void PresetMenu::ShowGroup(int group)
{
    if (group < 0 || group >= presets_.GroupCount())
        return;
    group_ = group;
    first_[Index(MenuColumn::kPresets)] = 0;
}

int PresetMenu::Length(MenuColumn column) const
{
    if (column == MenuColumn::kGroups)
        return presets_.GroupCount();
    return group_ < 0 ? 0 : static_cast<int>(presets_.GroupPresets(group_).size());
}

int PresetMenu::At(MenuColumn column, int row) const
{
    if (row < 0 || row >= layout::kPresetMenuRows)
        return -1;
    const int entry = FirstRow(column) + row;
    if (entry >= Length(column))
        return -1;
    return column == MenuColumn::kGroups ? entry : presets_.GroupPresets(group_)[static_cast<std::size_t>(entry)];
}

bool PresetMenu::Scroll(MenuColumn column, int rows)
{
    // With 14 entries and 10 rows the last start is 4, so from 3 a scroll of 3 stops at 4; a
    // column that fits stays at 0.
    const int last = std::max(0, Length(column) - layout::kPresetMenuRows);
    int& first = first_[Index(column)];
    const int moved = std::clamp(first + rows, 0, last);
    if (moved == first)
        return false;
    first = moved;
    return true;
}

void PresetMenu::Reveal(MenuColumn column, int entry)
{
    int& first = first_[Index(column)];
    // With 10 rows shown from 0, entry 12 moves the start to 12 - 10 + 1 = 3, which puts it on the
    // bottom row.
    if (entry < first)
        first = entry;
    else if (entry >= first + layout::kPresetMenuRows)
        first = entry - layout::kPresetMenuRows + 1;
}

} // namespace corvalen::editor
