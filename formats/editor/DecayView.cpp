/*
 * Draws the decay panel: a headline of figures, the decay curves on a time and level grid, a
 * legend and a table. DrawDecay takes the time axis from the broadband curve and gives its span to
 * both the grid and the curves, so that ticks and curves share one scale. Bands are coloured by
 * their index in the report, wrapping round the palette, in the curves, the legend and the table
 * alike; a change to that rule in one place has to be made in the others.
 */
#include "formats/editor/DecayView.h"

#include "formats/editor/EditorLayout.h"
#include "formats/editor/Palette.h"
#include "formats/editor/TimeAxis.h"
#include "analysis/FigureText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corvalen::editor {

namespace {

using DGL_NAMESPACE::Color;
using namespace palette;
using DGL_NAMESPACE::NanoVG;
namespace layout = corvalen::editor::layout;

constexpr float kFloorDb = -60.0f;
constexpr const char* kWetCaption = "the room alone: wet response, Dry off, Wet at 0 dB";

// The axis for the broadband decay down to the floor.
TimeAxis AxisFor(const analysis::DecayReport& report)
{
    // The axis covers the samples up to and including the first at or below the floor, or the
    // whole curve if it never gets there. With a step of 0.01 s and the floor met at n = 200, end
    // is 201 and the length 2.01 s. An empty curve gives 0, which is raised to 1 ms so the axis is
    // never asked to cover nothing.
    const std::vector<float>& curve = report.broadband.curveDb;
    std::size_t end = curve.size();
    for (std::size_t n = 0; n < curve.size(); ++n)
        if (curve[n] <= kFloorDb) {
            end = n + 1;
            break;
        }
    return TimeAxisFor(std::max(1e-3, static_cast<double>(end) * report.curveStep));
}

void DrawCurve(NanoVG& vg, const analysis::BandDecay& band, double step, double span, const Color& colour, float width)
{
    const layout::Box plot = layout::kDecayPlot;
    if (band.curveDb.empty())
        return;
    vg.beginPath();
    bool first = true;
    for (std::size_t n = 0; n < band.curveDb.size(); ++n) {
        const double t = static_cast<double>(n) * step;
        // The span comes from the broadband decay, so a band that rings longer is cut off at the
        // right edge.
        if (t > span)
            break;
        // A steep last step may fall far below the floor. Held at -62 dB, it still crosses the
        // floor line, and the scissor set in DrawDecay trims what hangs below the plot.
        const float db = std::max(band.curveDb[n], kFloorDb - 2.0f);
        const float x = plot.x + static_cast<float>(t / span) * plot.w;
        // Both levels are negative, so the quotient is positive and grows downwards: 0 dB is the
        // top edge, -30 dB halfway, -60 dB the bottom.
        const float y = plot.y + db / kFloorDb * plot.h;
        if (first)
            vg.moveTo(x, y);
        else
            vg.lineTo(x, y);
        first = false;
        // Tested after the point is added, so that the line reaches the floor instead of stopping
        // one sample above it.
        if (db <= kFloorDb)
            break;
    }
    vg.strokeColor(colour);
    vg.strokeWidth(width);
    vg.stroke();
}

void DrawAxes(NanoVG& vg, const TimeAxis& axis)
{
    const layout::Box plot = layout::kDecayPlot;
    vg.fontSize(11.0f);
    vg.fillColor(kDimText);
    for (int db = 0; db >= static_cast<int>(kFloorDb); db -= 10) {
        const float y = plot.y + static_cast<float>(db) / kFloorDb * plot.h;
        vg.beginPath();
        vg.moveTo(plot.x, y);
        vg.lineTo(plot.x + plot.w, y);
        vg.strokeColor(kTrack);
        vg.strokeWidth(1.0f);
        vg.stroke();
        char text[16];
        std::snprintf(text, sizeof text, "%d", db);
        vg.textAlign(NanoVG::ALIGN_RIGHT | NanoVG::ALIGN_MIDDLE);
        vg.text(plot.x - 6.0f, y, text, nullptr);
    }
    const std::vector<double> ticks = TimeTicks(axis);
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        const float x = plot.x + plot.w * static_cast<float>(ticks[k] / axis.span);
        char text[16];
        std::snprintf(text, sizeof text, "%g", ticks[k]);
        // The end labels are aligned inwards so they do not run past the plot's edges. The last
        // tick is tested first, so a lone tick is aligned right.
        vg.textAlign((k + 1 == ticks.size() ? NanoVG::ALIGN_RIGHT : k == 0 ? NanoVG::ALIGN_LEFT : NanoVG::ALIGN_CENTER) |
                     NanoVG::ALIGN_TOP);
        vg.text(x, plot.y + plot.h + 4.0f, text, nullptr);
    }
    vg.textAlign(NanoVG::ALIGN_RIGHT | NanoVG::ALIGN_TOP);
    vg.text(plot.x + plot.w, plot.y + plot.h + 18.0f, "s", nullptr);
    vg.textAlign(NanoVG::ALIGN_LEFT | NanoVG::ALIGN_TOP);
    vg.text(layout::kDecayPanel.x + 4.0f, plot.y + plot.h + 18.0f, "dB", nullptr);
}

// Which curve is which, in the plot's upper right, where a decay never
// reaches: a short stroke of each colour and its band.
void DrawLegend(NanoVG& vg, const analysis::DecayReport& report)
{
    const layout::Box plot = layout::kDecayPlot;
    const float right = plot.x + plot.w - 6.0f;
    vg.fontSize(11.0f);
    vg.textAlign(NanoVG::ALIGN_RIGHT | NanoVG::ALIGN_MIDDLE);
    // One entry more than the bands: the broadband curve comes last, as it does in the table.
    const std::size_t entries = report.bands.size() + 1;
    for (std::size_t e = 0; e < entries; ++e) {
        const bool broadband = e == report.bands.size();
        const analysis::BandDecay& band = broadband ? report.broadband : report.bands[e];
        const Color& colour = broadband ? kBroadband : kBandColours[e % kNumBandColours];
        const float y = plot.y + 8.0f + 12.0f * static_cast<float>(e);
        vg.beginPath();
        vg.moveTo(right - 16.0f, y);
        vg.lineTo(right, y);
        vg.strokeColor(colour);
        vg.strokeWidth(broadband ? 2.2f : 1.6f);
        vg.stroke();
        vg.fillColor(colour);
        vg.text(right - 20.0f, y, analysis::BandName(band.centreHz, analysis::BandLabel::kShort).c_str(), nullptr);
    }
}

void DrawTable(NanoVG& vg, const analysis::DecayReport& report)
{
    const layout::Box table = layout::kDecayTable;
    // The two extra columns are the row names on the left and the broadband figures on the right.
    // With 6 bands and a table 480 wide there are 8 columns of 60, and the first band, c = 1, is
    // centred 90 from the left edge.
    const int columns = static_cast<int>(report.bands.size()) + 2;
    const float width = table.w / static_cast<float>(columns);
    const float rows[] = {table.y + 14.0f, table.y + 36.0f, table.y + 58.0f};
    vg.fontSize(12.0f);
    vg.textAlign(NanoVG::ALIGN_CENTER | NanoVG::ALIGN_MIDDLE);
    vg.fillColor(kDimText);
    vg.text(table.x + width / 2.0f, rows[1], "T30 s", nullptr);
    vg.text(table.x + width / 2.0f, rows[2], "EDT s", nullptr);
    for (int c = 1; c < columns; ++c) {
        const bool broadband = c == columns - 1;
        const analysis::BandDecay& band = broadband ? report.broadband : report.bands[static_cast<std::size_t>(c - 1)];
        const float x = table.x + width * (static_cast<float>(c) + 0.5f);
        vg.fillColor(broadband ? kBroadband : kBandColours[(c - 1) % kNumBandColours]);
        vg.text(x, rows[0], analysis::BandName(band.centreHz, analysis::BandLabel::kShort).c_str(), nullptr);
        vg.fillColor(kText);
        // Seconds, as the row names say.
        vg.text(x, rows[1], analysis::SecondsNumber(band.t30).c_str(), nullptr);
        vg.text(x, rows[2], analysis::SecondsNumber(band.edt).c_str(), nullptr);
    }
}

} // namespace

void DrawDecay(NanoVG& vg, const DecayResult* result)
{
    const layout::Box panel = layout::kDecayPanel;
    vg.beginPath();
    vg.rect(panel.x, panel.y, panel.w, panel.h);
    vg.fillColor(kDecayGround);
    vg.fill();

    const layout::Box headline = layout::kDecayHeadline;
    vg.fontSize(15.0f);
    vg.fillColor(kText);
    vg.textAlign(NanoVG::ALIGN_CENTER | NanoVG::ALIGN_MIDDLE);
    // With no answer yet, only the ground and this message are drawn; everything below reads the
    // report.
    if (!result) {
        vg.text(headline.x + headline.w / 2.0f, headline.y + headline.h / 2.0f, "measuring the decay...", nullptr);
        return;
    }
    const analysis::DecayReport& report = result->report;
    const std::string figures = "T30 " + analysis::SecondsText(report.broadband.t30) + "    EDT " +
                                analysis::SecondsText(report.broadband.edt) + "    C80 " + analysis::DecibelText(report.c80);
    vg.text(headline.x + headline.w / 2.0f, headline.y + 10.0f, figures.c_str(), nullptr);
    // What the figures are of: the room, whatever the mix.
    vg.fontSize(11.0f);
    vg.fillColor(kDimText);
    vg.text(headline.x + headline.w / 2.0f, headline.y + 27.0f, kWetCaption, nullptr);

    const TimeAxis axis = AxisFor(report);
    const double span = axis.span;
    DrawAxes(vg, axis);
    const layout::Box plot = layout::kDecayPlot;
    // The scissor stays in force until restore, and would otherwise clip the legend and table too.
    // Its margin of 2 above and below leaves room for half the thickest stroke, 1.1, where a curve
    // runs along the top or the floor.
    vg.save();
    vg.scissor(plot.x, plot.y - 2.0f, plot.w, plot.h + 4.0f);
    for (std::size_t b = 0; b < report.bands.size(); ++b)
        DrawCurve(vg, report.bands[b], report.curveStep, span, kBandColours[b % kNumBandColours], 1.4f);
    // Drawn after the bands, so the broadband curve lies on top where they cross.
    DrawCurve(vg, report.broadband, report.curveStep, span, kBroadband, 2.2f);
    vg.restore();
    DrawLegend(vg, report);
    DrawTable(vg, report);
}

} // namespace corvalen::editor
