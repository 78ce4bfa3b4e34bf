#pragma once

// The level meters in the editor's head: the input's left and right, then
// the output's, each a bar from -60 dBFS to 0 dBFS that turns red near
// full scale, as the plug-in measures them (output parameters).

#include "NanoVG.hpp"

namespace corvalen::editor {

// The foot of every bar: a level at or under it draws none.
inline constexpr float kMeterFloorDb = -60.0f;

// `levelsDb`: in left, in right, out left, out right, in dBFS.
void DrawMeters(DGL_NAMESPACE::NanoVG& vg, const float* levelsDb);

} // namespace corvalen::editor
