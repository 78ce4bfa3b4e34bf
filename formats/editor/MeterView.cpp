/*
 * Draws the two pairs of level bars with their labels, a track first and the level over it,
 * holding no state between calls.
 */
#include "formats/editor/MeterView.h"

#include "formats/editor/EditorLayout.h"
#include "formats/editor/Palette.h"

#include <algorithm>

namespace corvalen::editor {

namespace {

using DGL_NAMESPACE::NanoVG;

constexpr float kLowestDb = kMeterFloorDb;
// Above this a level is close enough to clipping to show red.
constexpr float kHotDb = -1.0f;

} // namespace

void DrawMeters(NanoVG& vg, const float* levelsDb)
{
    vg.fontSize(11.0f);
    vg.fillColor(palette::kDimText);
    vg.textAlign(NanoVG::ALIGN_LEFT | NanoVG::ALIGN_MIDDLE);
    for (int pair = 0; pair < 2; ++pair) {
        const layout::Box first = layout::MeterBar(2 * pair);
        const layout::Box second = layout::MeterBar(2 * pair + 1);
        // Centred on the pair: bars at y 10 and 16, 5 high, put "in" at (10 + 16 + 5) / 2 = 15.5.
        vg.text(layout::kMeters.x, (first.y + second.y + second.h) / 2.0f, pair == 0 ? "in" : "out", nullptr);
    }
    for (int m = 0; m < layout::kNumMeterBars; ++m) {
        const layout::Box bar = layout::MeterBar(m);
        vg.beginPath();
        vg.rect(bar.x, bar.y, bar.w, bar.h);
        vg.fillColor(palette::kTrack);
        vg.fill();
        // The floor maps to 0 and 0 dBFS to the full width: -15 dB fills (-15 + 60) / 60 = 0.75,
        // and levels above 0 dBFS stop at 1.
        const float level = std::clamp((levelsDb[m] - kLowestDb) / -kLowestDb, 0.0f, 1.0f);
        if (level <= 0.0f)
            continue;
        vg.beginPath();
        vg.rect(bar.x, bar.y, bar.w * level, bar.h);
        vg.fillColor(levelsDb[m] > kHotDb ? palette::kMeterHot : palette::kMeterFill);
        vg.fill();
    }
}

} // namespace corvalen::editor
