#pragma once

// The editor's colours, one set for every part of it.

#include "Color.hpp"

namespace corvalen::editor::palette {

using DGL_NAMESPACE::Color;

inline const Color kBackground(24, 26, 30);
inline const Color kText(226, 228, 232);
inline const Color kDimText(150, 155, 165);
// The preset bar's boxes and its open list stand a shade above the decay
// panel, over which the list opens.
inline const Color kPresetGround(34, 37, 43);
inline const Color kDecayGround(30, 33, 38);
// A control's track, and the plot's grid lines.
inline const Color kTrack(52, 56, 64);
inline const Color kBarFill(96, 170, 220);
// The control being dragged, and the chosen preset in the open list.
inline const Color kActive(140, 205, 245);

// The decay's bands: low warm, high cool; broadband in white on top.
inline const Color kBandColours[] = {
    Color(230, 90, 70), Color(235, 150, 60), Color(225, 205, 70), Color(130, 200, 90),
    Color(70, 190, 180), Color(90, 150, 230), Color(165, 120, 225),
};
inline constexpr int kNumBandColours = 7;
inline const Color kBroadband(240, 240, 240);

} // namespace corvalen::editor::palette
