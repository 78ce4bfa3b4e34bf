/*
 * Draws one page in memory, with the decay curves and a legend on the left, the reverb times as
 * bars on the right and the notes beneath them, and then writes it as a PNG. DecayAxes turns
 * seconds and decibels into pixels for the curves, while DrawBars keeps a scale of its own. Later
 * drawing covers earlier, so the order of calls in PlotDecay decides what stays visible. A regular
 * target file gets its name once the whole image has been written.
 */
#include "cli/Plot.h"

#include "cli/CliError.h"
#include "cli/DecayText.h"
#include "cli/PartialFile.h"
#include "cli/Text.h"

#include "analysis/FigureText.h"

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace corvalen::cli {

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
// Bottom of the level axis. It is negative like the levels themselves, so dividing by it in Y
// gives 0 at the top and 1 at the bottom.
constexpr double kFloorDb = -100.0;
constexpr const char* kFont = "DejaVu Sans";

struct Colour {
    double r, g, b;
};

// Low bands warm and dark, high bands cool and light, so the order reads at
// a glance; all dark enough to stand on white.
constexpr Colour kBandColours[] = {
    {0.55, 0.09, 0.20}, {0.80, 0.25, 0.13}, {0.86, 0.52, 0.05}, {0.42, 0.62, 0.13},
    {0.09, 0.60, 0.55}, {0.16, 0.45, 0.80}, {0.45, 0.30, 0.75},
};
constexpr Colour kInk{0.13, 0.14, 0.16};
constexpr Colour kMuted{0.45, 0.47, 0.50};
constexpr Colour kGrid{0.89, 0.90, 0.91};
constexpr Colour kEnvelope{0.78, 0.82, 0.88};
constexpr Colour kNoteInk{0.70, 0.33, 0.05};

struct Rect {
    double x, y, w, h;
};

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

void SetColour(cairo_t* cr, Colour c, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// y is the baseline. align is the share of the text's width that lies left of x: 0 starts the text
// there, 0.5 centres it, 1 ends it there.
void Text(cairo_t* cr, double x, double y, const std::string& text, double size, bool bold = false, double align = 0.0)
{
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_move_to(cr, x - align * extents.x_advance, y);
    cairo_show_text(cr, text.c_str());
}

// A tick spacing of 1, 2 or 5 times a power of ten giving at most maxTicks.
double NiceStep(double span, int maxTicks)
{
    // A span of 2.5 with 8 ticks gives raw 0.3125 and power 0.1; 0.1 and 0.2 are too small, so the
    // step is 0.5. The span must be above zero for the logarithm.
    const double raw = span / maxTicks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw)
            return m * power;
    return 10.0 * power;
}

// How long the broadband curve takes to reach the floor of the plot.
double PlotSeconds(const analysis::DecayReport& report)
{
    const auto& curve = report.broadband.curveDb;
    std::size_t end = curve.size();
    for (std::size_t i = 0; i < curve.size(); ++i)
        if (curve[i] <= kFloorDb) {
            end = i;
            break;
        }
    const double seconds = report.onsetTime + static_cast<double>(end) * report.curveStep;
    // The tenth of a second keeps the step's logarithm finite for a very short curve. With 2.5
    // seconds the step is 0.5; 4 % of headroom makes 2.6, rounded up to 3.0, so the axis ends on a
    // multiple of the step.
    const double step = NiceStep(std::max(seconds, 0.1), 8);
    return std::ceil(seconds * 1.04 / step) * step;
}

// The scale of the left panel: its methods share one pixel area and one time span, so the curves,
// the envelope and the ticks line up.
class DecayAxes {
public:
    DecayAxes(Rect area, double seconds) : area_(area), seconds_(seconds) {}

    double X(double t) const { return area_.x + area_.w * t / seconds_; }
    // Levels off the scale are pinned to its edges. In PlotDecay's area (top 130, height 640) -35
    // dB lies at 130 + 640 * 0.35 = 354.
    double Y(double db) const { return area_.y + area_.h * std::clamp(db, kFloorDb, 0.0) / kFloorDb; }

    void Grid(cairo_t* cr) const
    {
        cairo_set_line_width(cr, 1.0);
        for (double db = 0.0; db >= kFloorDb; db -= 10.0) {
            SetColour(cr, kGrid);
            cairo_move_to(cr, area_.x, Y(db));
            cairo_line_to(cr, area_.x + area_.w, Y(db));
            cairo_stroke(cr);
            SetColour(cr, kMuted);
            Text(cr, area_.x - 10, Y(db) + 5, Format("%.0f", db), 14, false, 1.0);
        }
        const double step = NiceStep(seconds_, 10);
        // The small allowance keeps the last tick when repeated adding has carried t a hair past
        // the end.
        for (double t = 0.0; t <= seconds_ + 1e-9; t += step) {
            SetColour(cr, kGrid);
            cairo_move_to(cr, X(t), area_.y);
            cairo_line_to(cr, X(t), area_.y + area_.h);
            cairo_stroke(cr);
            SetColour(cr, kMuted);
            Text(cr, X(t), area_.y + area_.h + 22, Format(step < 1.0 ? "%.1f" : "%.0f", t), 14, false, 0.5);
        }
        SetColour(cr, kMuted);
        Text(cr, area_.x + area_.w, area_.y + area_.h + 46, "seconds", 14, false, 1.0);
        // The label turns about its own origin to read upwards; the restore keeps the rotation
        // away from whatever is drawn next.
        cairo_save(cr);
        cairo_translate(cr, area_.x - 52, area_.y + area_.h / 2);
        cairo_rotate(cr, -M_PI / 2);
        Text(cr, 0, 0, "level (dB)", 14, false, 0.5);
        cairo_restore(cr);
    }

    // The T30 evaluation range, -5 to -35 dB, lightly shaded.
    void EvaluationRange(cairo_t* cr) const
    {
        SetColour(cr, {0.95, 0.93, 0.86});
        // y grows downwards, so the height is the lower level's Y less the upper's: 354 - 162 =
        // 192 pixels.
        cairo_rectangle(cr, area_.x, Y(-5.0), area_.w, Y(-35.0) - Y(-5.0));
        cairo_fill(cr);
        SetColour(cr, {0.62, 0.55, 0.35});
        Text(cr, area_.x + area_.w + 10, Y(-20.0) - 4, "T30", 13, true);
        Text(cr, area_.x + area_.w + 10, Y(-20.0) + 13, "range", 13);
    }

    // The peak envelope, shifted so its loudest point sits at 0 dB beside
    // the curves, which start at 0 dB by definition.
    void Envelope(cairo_t* cr, const analysis::DecayReport& report) const
    {
        const auto& env = report.envelopeDb;
        if (env.empty())
            return;
        const double top = *std::max_element(env.begin(), env.end());
        cairo_move_to(cr, X(report.onsetTime), Y(kFloorDb));
        double lastX = X(report.onsetTime);
        for (std::size_t i = 0; i < env.size(); ++i) {
            const double t = report.onsetTime + static_cast<double>(i) * report.curveStep;
            if (t > seconds_)
                break;
            // Remembered because the loop may stop early: the outline has to drop to the floor
            // right below the last point drawn, so that the area closes along the bottom.
            lastX = X(t);
            cairo_line_to(cr, lastX, Y(env[i] - top));
        }
        cairo_line_to(cr, lastX, Y(kFloorDb));
        cairo_close_path(cr);
        SetColour(cr, kEnvelope);
        cairo_fill(cr);
    }

    void Curve(cairo_t* cr, const analysis::DecayReport& report, const std::vector<float>& curve, Colour colour, double width) const
    {
        bool started = false;
        for (std::size_t i = 0; i < curve.size(); ++i) {
            const double t = report.onsetTime + static_cast<double>(i) * report.curveStep;
            // Runs on 5 dB past the floor; Y pins those points to the bottom edge, so the line can
            // meet the axis instead of ending just above it.
            if (t > seconds_ || curve[i] < kFloorDb - 5.0)
                break;
            if (started)
                cairo_line_to(cr, X(t), Y(curve[i]));
            else
                cairo_move_to(cr, X(t), Y(curve[i]));
            started = true;
        }
        cairo_set_line_width(cr, width);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        SetColour(cr, colour);
        cairo_stroke(cr);
    }

    void Frame(cairo_t* cr) const
    {
        SetColour(cr, kMuted);
        cairo_set_line_width(cr, 1.2);
        cairo_move_to(cr, area_.x, area_.y);
        cairo_line_to(cr, area_.x, area_.y + area_.h);
        cairo_line_to(cr, area_.x + area_.w, area_.y + area_.h);
        cairo_stroke(cr);
    }

private:
    Rect area_;
    double seconds_;
};

void DrawLegend(cairo_t* cr, double x, double y, const analysis::DecayReport& report)
{
    const double rowHeight = 24;
    SetColour(cr, {1, 1, 1}, 0.92);
    // Two rows beyond the bands, for the broadband curve and the envelope: seven bands make 24 * 9
    // + 16 = 232 pixels.
    cairo_rectangle(cr, x - 14, y - 22, 190, rowHeight * (report.bands.size() + 2) + 16);
    cairo_fill(cr);
    // Moves y down a row after drawing, so the rows follow in call order and the envelope's entry
    // lands below the last.
    auto row = [&](Colour colour, double width, const std::string& label) {
        SetColour(cr, colour);
        cairo_set_line_width(cr, width);
        cairo_move_to(cr, x, y - 5);
        cairo_line_to(cr, x + 30, y - 5);
        cairo_stroke(cr);
        SetColour(cr, kInk);
        Text(cr, x + 42, y, label, 14);
        y += rowHeight;
    };
    row(kInk, 3.5, "broadband");
    for (std::size_t i = 0; i < report.bands.size(); ++i)
        row(kBandColours[i], 2.0, analysis::BandName(report.bands[i].centreHz, analysis::BandLabel::kNamed));
    SetColour(cr, kEnvelope);
    cairo_rectangle(cr, x, y - 14, 30, 12);
    cairo_fill(cr);
    SetColour(cr, kInk);
    Text(cr, x + 42, y, "envelope", 14);
}

void DrawBars(cairo_t* cr, Rect area, const analysis::DecayReport& report)
{
    SetColour(cr, kInk);
    Text(cr, area.x, area.y - 18, "Reverb time T30 by octave band", 17, true);
    // A band without T30 counts here with its T20, so the scale may reach well past the tallest
    // bar.
    double top = report.broadband.t30.value_or(0.0);
    for (const analysis::BandDecay& band : report.bands)
        top = std::max(top, band.t30.value_or(band.t20.value_or(0.0)));
    // With no time above zero there is no scale to draw, and NiceStep would take the logarithm of
    // zero; the heading then stands alone.
    if (top <= 0.0)
        return;
    const double step = NiceStep(top * 1.15, 6);
    // A longest time of 2.0 s becomes 2.3 with headroom, the step 0.5 and the top 2.5, which puts
    // 2.0 s at 170 + 420 * 0.2 = 254 in PlotDecay's area.
    top = std::ceil(top * 1.15 / step) * step;
    auto y = [&](double seconds) { return area.y + area.h * (1.0 - seconds / top); };

    cairo_set_line_width(cr, 1.0);
    for (double s = 0.0; s <= top + 1e-9; s += step) {
        SetColour(cr, kGrid);
        cairo_move_to(cr, area.x, y(s));
        cairo_line_to(cr, area.x + area.w, y(s));
        cairo_stroke(cr);
        SetColour(cr, kMuted);
        Text(cr, area.x - 8, y(s) + 5, Format(step < 1.0 ? "%.1f s" : "%.0f s", s), 13, false, 1.0);
    }
    if (report.broadband.t30) {
        const double yb = y(*report.broadband.t30);
        const double dash[] = {6.0, 4.0};
        cairo_set_dash(cr, dash, 2, 0.0);
        SetColour(cr, kInk);
        cairo_set_line_width(cr, 1.5);
        cairo_move_to(cr, area.x, yb);
        cairo_line_to(cr, area.x + area.w, yb);
        cairo_stroke(cr);
        // The dash pattern belongs to the context and would carry over to later lines.
        cairo_set_dash(cr, nullptr, 0, 0.0);
        Text(cr, area.x + area.w, area.y + area.h + 62, Format("dashed: broadband, %.2f s", *report.broadband.t30), 13, false, 1.0);
    }
    const double slot = area.w / static_cast<double>(std::max<std::size_t>(report.bands.size(), 1));
    for (std::size_t i = 0; i < report.bands.size(); ++i) {
        const analysis::BandDecay& band = report.bands[i];
        const double centre = area.x + slot * (static_cast<double>(i) + 0.5);
        SetColour(cr, kMuted);
        Text(cr, centre, area.y + area.h + 20, analysis::BandName(band.centreHz, analysis::BandLabel::kShort), 13, false, 0.5);
        if (!band.t30) {
            Text(cr, centre, area.y + area.h - 8, "n/a", 12, false, 0.5);
            continue;
        }
        SetColour(cr, kBandColours[i]);
        // The bar takes 0.64 of its slot, 0.32 on either side of the centre, and hangs from its
        // time down to the zero line.
        cairo_rectangle(cr, centre - slot * 0.32, y(*band.t30), slot * 0.64, y(0.0) - y(*band.t30));
        cairo_fill(cr);
        SetColour(cr, kInk);
        Text(cr, centre, y(*band.t30) - 6, Format("%.2f", *band.t30), 12, false, 0.5);
    }
    SetColour(cr, kMuted);
    Text(cr, area.x + area.w, area.y + area.h + 42, "Hz", 13, false, 1.0);
}

std::string Subtitle(const analysis::DecayReport& report)
{
    std::string text = Format("%.1f kHz", report.sampleRate / 1000.0) + Format(", %.0f ch", report.channels) +
                       Format(", %.2f s", report.seconds);
    const analysis::BandDecay& b = report.broadband;
    if (b.t30)
        text += Format("   ·   broadband T30 %.2f s", *b.t30);
    if (b.t20)
        text += Format(", T20 %.2f s", *b.t20);
    if (b.edt)
        text += Format(", EDT %.2f s", *b.edt);
    if (report.c80)
        text += Format(", C80 %.1f dB", *report.c80);
    return text;
}

// Out through the partial file's descriptor: cairo writing by name would
// leave a file that no signal's clean-up knows of.
cairo_status_t WriteToDescriptor(void* closure, const unsigned char* data, unsigned int length)
{
    const int fd = static_cast<const PartialFile*>(closure)->Descriptor();
    // write may take fewer bytes than asked, so the rest is offered again. Zero counts as a
    // failure too, since the loop would make no progress.
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        if (written <= 0)
            return CAIRO_STATUS_WRITE_ERROR;
        data += written;
        length -= static_cast<unsigned int>(written);
    }
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

void PlotDecay(const std::string& pngPath, const std::string& title, const analysis::DecayReport& report)
{
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight), cairo_surface_destroy);
    Context context(cairo_create(surface.get()), cairo_destroy);
    cairo_t* cr = context.get();
    cairo_set_source_rgb(cr, 0.985, 0.985, 0.98);
    cairo_paint(cr);

    SetColour(cr, kInk);
    Text(cr, 90, 52, "Energy decay  ·  " + title, 26, true);
    SetColour(cr, kMuted);
    Text(cr, 90, 84, Subtitle(report), 16);

    const Rect decayArea{110, 130, 1000, 640};
    const DecayAxes axes(decayArea, PlotSeconds(report));
    // The shading goes under the grid lines and the envelope over them, then come the bands, and
    // the broadband curve after those so that none of them hides it.
    axes.EvaluationRange(cr);
    axes.Grid(cr);
    axes.Envelope(cr, report);
    for (std::size_t i = 0; i < report.bands.size(); ++i)
        axes.Curve(cr, report, report.bands[i].curveDb, kBandColours[i], 2.0);
    axes.Curve(cr, report, report.broadband.curveDb, kInk, 3.5);
    axes.Frame(cr);
    DrawLegend(cr, decayArea.x + decayArea.w - 190, decayArea.y + 36, report);

    DrawBars(cr, {1230, 170, 320, 420}, report);

    double y = 700;
    for (const std::string& note : report.notes) {
        SetColour(cr, kNoteInk);
        // Notes are long; break them between words to fit the column.
        std::string rest = note;
        while (!rest.empty()) {
            // A rest of up to 44 bytes is drawn whole; a longer one breaks at the last space at or
            // before position 44.
            std::size_t cut = rest.size() <= 44 ? rest.size() : rest.rfind(' ', 44);
            if (cut == std::string::npos || cut == 0)
                cut = std::min<std::size_t>(rest.size(), 44);
            Text(cr, 1180, y, rest.substr(0, cut), 14);
            // After a rest drawn whole, cut + 1 is past its length, where substr would throw; the
            // minimum leaves rest empty and ends the loop.
            rest = rest.substr(std::min(rest.size(), cut + 1));
            y += 20;
        }
        y += 8;
    }

    // Created after the drawing is done, so a failure until then leaves no file behind. If the PNG
    // cannot be written, the throw runs the destructor, which removes the temporary if there is
    // one; Commit must come last, for it gives the target its name.
    PartialFile file(pngPath);
    if (cairo_surface_write_to_png_stream(surface.get(), WriteToDescriptor, &file) != CAIRO_STATUS_SUCCESS)
        throw CliError(ExitStatus::kOutput, "cannot write " + pngPath);
    file.Commit();
}

} // namespace corvalen::cli
