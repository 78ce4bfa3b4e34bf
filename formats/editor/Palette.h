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
// A switch's knob, and the T30 beside Time when the engine does not reach
// the Time set.
inline const Color kKnob(236, 238, 242);
inline const Color kWarning(245, 170, 60);
// The level meters: their ground and the level up to the peak.
inline const Color kMeterFill(90, 200, 120);
inline const Color kMeterHot(240, 90, 70);

// The decay's bands, 125 Hz to 8 kHz: hues set well apart round the wheel
// (red, yellow, green, cyan, blue, violet, pink), neighbours never two of a
// kind, each light enough to read on the dark ground; broadband in white
// on top.
inline const Color kBandColours[] = {
    Color(235, 80, 60), Color(240, 220, 70), Color(70, 195, 100), Color(70, 215, 240),
    Color(80, 120, 250), Color(195, 110, 240), Color(255, 150, 200),
};
inline constexpr int kNumBandColours = 7;
inline const Color kBroadband(240, 240, 240);

} // namespace corvalen::editor::palette
