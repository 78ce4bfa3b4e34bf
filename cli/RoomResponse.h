#pragma once

// Corvalen's own response to an impulse, and the figures a room is known
// by, measured on it: what `corvalen fit` searches with, what
// `corvalen info --presets` prints, and what the presets' tests check.

#include "analysis/Audio.h"

#include "engine/Settings.h"

#include <optional>

namespace corvalen::cli {

// The figures of acoustics, broadband, from the response with nothing of
// the dry signal in it.
struct RoomFigures {
    std::optional<double> t30; // s, from -5 to -35 dB on the Schroeder curve
    std::optional<double> edt; // s, from 0 to -10 dB
    std::optional<double> c80; // dB, the first 80 ms against the rest
    // T30 of the 125 and 250 Hz octaves over that of 500 Hz and 1 kHz:
    // above 1 the lows ring longer, as in a warm hall.
    std::optional<double> bassRatio;
};

inline constexpr double kMeasureRate = 48000.0;

// The settings' wet response at the rate, whatever their Dry and Wet: Dry
// off, Wet at 0 dB, rendered as corvalen ir renders a response
// (response/RoomResponse.h), followed `rangeDb` below its peak.
analysis::Audio RenderWetResponse(const Settings& settings, double rate = kMeasureRate, double rangeDb = 100.0);

// withBands: also the bass ratio, which takes the octave bands (slower).
RoomFigures MeasureRoom(const analysis::Audio& response, bool withBands = false);
RoomFigures MeasureRoom(const Settings& settings, bool withBands = false, double rangeDb = 100.0);

} // namespace corvalen::cli
