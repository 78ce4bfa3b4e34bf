#pragma once

// Where things are in the editor, in units of its size at scale 1: the
// drawing, the pointer's hit tests and our test harness read the same
// numbers. At a host's scale factor every figure grows by it.

#include "core/Parameters.h"

#include <algorithm>

namespace corvalen::editor::layout {

struct Box {
    float x, y, w, h;
    bool Contains(double px, double py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

inline constexpr float kWidth = 780.0f;
inline constexpr float kHeight = 640.0f;

// The controls, one row each for every entry of the core's table: name
// and value text above a bar. The room's settings go down the left, their
// rows keeping their height while they fit above the foot of the decay
// panel and sharing the column once more come; the mix controls go side
// by side in a group of their own across the window below them, and the
// dense voice's in one more below that.
inline constexpr float kRowsLeft = 16.0f;
inline constexpr float kRowsTop = 60.0f;
inline constexpr float kRowsFoot = 464.0f;
inline constexpr float kRowWidth = 340.0f;
inline constexpr float kBarTop = 24.0f;
inline constexpr float kBarHeight = 12.0f;
inline constexpr float kRowHeight = std::min(44.0f, (kRowsFoot - kRowsTop) / static_cast<float>(kFirstMixSetting));
static_assert(kRowHeight >= kBarTop + kBarHeight + 4.0f, "the controls no longer fit beside the decay: the window must grow");

inline constexpr int kMixControls = kFirstDenseSetting - kFirstMixSetting;
inline constexpr float kMixTitleBaseline = 492.0f;
inline constexpr float kMixTop = 500.0f;
inline constexpr float kMixGap = 12.0f;
inline constexpr float kMixWidth = (kWidth - 2.0f * kRowsLeft - (kMixControls - 1) * kMixGap) / kMixControls;
static_assert(kMixWidth >= 120.0f, "the mix controls no longer fit side by side: the window must grow");
// The dense voice's controls, as wide as the mix controls above them.
inline constexpr float kDenseTitleBaseline = 572.0f;
inline constexpr float kDenseTop = 580.0f;
static_assert(kNumSettings - kFirstDenseSetting <= kMixControls, "the dense voice's controls no longer fit in a row");
static_assert(kDenseTop + 44.0f <= kHeight);

inline constexpr Box Row(int index)
{
    if (index >= kFirstMixSetting) {
        const bool dense = index >= kFirstDenseSetting;
        const float column = static_cast<float>(index - (dense ? kFirstDenseSetting : kFirstMixSetting));
        return {kRowsLeft + column * (kMixWidth + kMixGap), dense ? kDenseTop : kMixTop, kMixWidth, 44.0f};
    }
    return {kRowsLeft, kRowsTop + static_cast<float>(index) * kRowHeight, kRowWidth, kRowHeight};
}

inline constexpr Box Bar(int index)
{
    const Box row = Row(index);
    return {row.x, row.y + kBarTop, row.w, kBarHeight};
}

// Beside Time's name, the T30 the room gives: it moves with every setting
// of the room, not with Time alone.
inline constexpr Box RoomT30()
{
    const Box row = Row(kReverbTime);
    return {row.x + row.w * 0.3f, row.y, row.w * 0.45f, kBarTop - 2.0f};
}

// The control at a point, or -1.
inline int RowAt(double x, double y)
{
    for (int i = 0; i < kNumSettings; ++i)
        if (Row(i).Contains(x, y))
            return i;
    return -1;
}

// The presets: the one chosen, between a step back and a step on.
inline constexpr Box kPresetPrevious{432.0f, 12.0f, 28.0f, 28.0f};
inline constexpr Box kPresetName{464.0f, 12.0f, 268.0f, 28.0f};
inline constexpr Box kPresetNext{736.0f, 12.0f, 28.0f, 28.0f};
// Between the name and the switch below, the level meters: "in" and "out",
// each a pair of bars, left above right.
inline constexpr Box kMeters{128.0f, 10.0f, 108.0f, 32.0f};
inline constexpr int kNumMeterBars = 4;
inline constexpr Box MeterBar(int m)
{
    return {kMeters.x + 24.0f, kMeters.y + static_cast<float>(m) * 6.0f + static_cast<float>(m / 2) * 4.0f, kMeters.w - 24.0f, 5.0f};
}

// Left of them, the switch that keeps Dry and Wet when a preset is chosen.
inline constexpr Box kKeepMix{244.0f, 12.0f, 176.0f, 28.0f};

// The decay: figures on top, the curves, the table by band below. The
// presets' menu opens over it.
inline constexpr Box kDecayPanel{376.0f, 60.0f, 388.0f, 404.0f};
inline constexpr Box kDecayHeadline{376.0f, 60.0f, 388.0f, 28.0f};
inline constexpr Box kDecayPlot{416.0f, 96.0f, 340.0f, 220.0f};
inline constexpr Box kDecayTable{376.0f, 340.0f, 388.0f, 124.0f};

// The presets' menu: the groups down its left, the presets of the group
// open beside them, a row each. A column that holds more rows than the
// menu has scrolls, so any number of groups and presets fit.
inline constexpr Box kPresetMenu = kDecayPanel;
inline constexpr float kPresetMenuRow = 19.0f;
inline constexpr float kPresetMenuInset = 4.0f; // above the first row
inline constexpr int kPresetMenuRows = static_cast<int>((kPresetMenu.h - kPresetMenuInset) / kPresetMenuRow);
inline constexpr float kPresetGroupsWidth = 120.0f;

enum class MenuColumn { kGroups, kPresets };

inline constexpr Box MenuColumnBox(MenuColumn column)
{
    return column == MenuColumn::kGroups
               ? Box{kPresetMenu.x, kPresetMenu.y, kPresetGroupsWidth, kPresetMenu.h}
               : Box{kPresetMenu.x + kPresetGroupsWidth, kPresetMenu.y, kPresetMenu.w - kPresetGroupsWidth, kPresetMenu.h};
}

// Row r of a column, counted from the first row shown.
inline constexpr Box MenuCell(MenuColumn column, int row)
{
    const Box box = MenuColumnBox(column);
    return {box.x, box.y + kPresetMenuInset + static_cast<float>(row) * kPresetMenuRow, box.w, kPresetMenuRow};
}

// The column and row shown at a point of the menu (the inset counts as the
// first row), whether or not the row holds anything; row -1 off the menu.
struct MenuSpot {
    MenuColumn column;
    int row;
};

inline MenuSpot MenuSpotAt(double x, double y)
{
    const MenuColumn column = x < kPresetMenu.x + kPresetGroupsWidth ? MenuColumn::kGroups : MenuColumn::kPresets;
    if (!kPresetMenu.Contains(x, y))
        return {column, -1};
    const int row = std::max(0, static_cast<int>((y - kPresetMenu.y - kPresetMenuInset) / kPresetMenuRow));
    return {column, row < kPresetMenuRows ? row : -1};
}

} // namespace corvalen::editor::layout
