#pragma once

// Where things are in the editor, in units of its size at scale 1: the
// drawing, the pointer's hit tests and our test harness read the same
// numbers. At a host's scale factor every figure grows by it.

#include "core/Parameters.h"

namespace corvalen::editor::layout {

struct Box {
    float x, y, w, h;
    bool Contains(double px, double py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

inline constexpr float kWidth = 780.0f;
inline constexpr float kHeight = 480.0f;

// The controls, one row each down the left: name and value text above a bar.
inline constexpr float kRowsLeft = 16.0f;
inline constexpr float kRowsTop = 60.0f;
inline constexpr float kRowWidth = 340.0f;
inline constexpr float kRowHeight = 44.0f;
inline constexpr float kBarTop = 24.0f;
inline constexpr float kBarHeight = 12.0f;

inline constexpr Box Row(int index)
{
    return {kRowsLeft, kRowsTop + static_cast<float>(index) * kRowHeight, kRowWidth, kRowHeight};
}

inline constexpr Box Bar(int index)
{
    const Box row = Row(index);
    return {row.x, row.y + kBarTop, row.w, kBarHeight};
}

// The presets: the one chosen, between a step back and a step on.
inline constexpr Box kPresetPrevious{432.0f, 12.0f, 28.0f, 28.0f};
inline constexpr Box kPresetName{464.0f, 12.0f, 268.0f, 28.0f};
inline constexpr Box kPresetNext{736.0f, 12.0f, 28.0f, 28.0f};

// The decay: figures on top, the curves, the table by band below. The list
// of presets opens over it.
inline constexpr Box kDecayPanel{376.0f, 60.0f, 388.0f, 404.0f};
inline constexpr Box kDecayHeadline{376.0f, 60.0f, 388.0f, 28.0f};
inline constexpr Box kDecayPlot{416.0f, 96.0f, 340.0f, 220.0f};
inline constexpr Box kDecayTable{376.0f, 340.0f, 388.0f, 124.0f};
inline constexpr Box kPresetList = kDecayPanel;
inline constexpr float kPresetListRow = 20.0f;
inline constexpr int kPresetListRows = 20;

} // namespace corvalen::editor::layout
