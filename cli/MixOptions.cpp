/*
 * Carries the wet-signal and tail controls from the command line to normalized settings and back
 * to text. AddTo binds the options to members, so the object must outlive the parse; Settings then
 * reads them through the parameter table, and MixOptionsText turns such a list into options again.
 * MixOptionName gives both directions the same spelling, taken from the table's symbol.
 */
#include "cli/MixOptions.h"

#include "cli/Text.h"
#include "cli/Units.h"
#include "core/Parameters.h"

#include <algorithm>
#include <cstdio>

namespace corvalen::cli {

void MixOptions::AddTo(CLI::App& command)
{
    command.add_option("--predelay", predelay_, "the built-in module's pre-delay of the wet signal, 0 to 500 ms, as 30 or 30ms")
        ->type_name("MS");
    command.add_option("--width", width_, "the wet signal's stereo width, 0 to 150 % (100: the room's own), as 120 or 120%")
        ->type_name("PERCENT");
    command.add_option("--low-cut", lowCut_, "a 12 dB/octave high-pass on the wet signal, 20 to 1000 Hz (20 or off: none), "
                                             "as 150 or 150Hz")
        ->type_name("HZ");
    command.add_option("--high-cut", highCut_, "a 12 dB/octave low-pass on the wet signal, 1 to 20 kHz (20k or off: none), "
                                               "as 8kHz, 8k or 8000")
        ->type_name("HZ");
    command.add_flag("--balanced-input", balancedInput_, "left and right feed the room alike (off: the right at half weight, "
                                                         "as the design feeds it)");
    command.add_flag("--dense", dense_, "the dense voice of the tail in place of the design's four-line network");
    command.add_option("--modulation", modulation_, "slow modulation inside the tail that evens out its modes, 0 to 100 %, "
                                                    "as 50 or 50%")
        ->type_name("PERCENT");
    command.add_option("--bass-decay", bassDecay_, "how long the dense voice's lows ring relative to Time, 0.5 to 2 "
                                                   "(1: as long), as 1.3 or 1.3x")
        ->type_name("FACTOR");
}

MixSettings MixOptions::Settings() const
{
    MixSettings mix;
    // Each in its unit and range, as the table shows it; "off" for a cut is
    // the end of its range that lets everything through.
    const auto take = [&](int index, const std::optional<std::string>& text, const char* unit) {
        // An option not given adds no entry, so the list holds what was asked for and not a set of
        // defaults.
        if (!text)
            return;
        const ParameterInfo& info = Parameter(index);
        const bool cut = index == kLowCut || index == kHighCut;
        // This start value matters for "off" alone: a low cut then takes the bottom of its range
        // (20 Hz), a high cut the top (20 kHz). Other text is parsed over it. Lower lets "OFF"
        // count too.
        double shown = index == kLowCut ? info.minShown : info.maxShown;
        if (!cut || Lower(*text) != "off")
            shown = ParseQuantity("--" + MixOptionName(index), *text, unit, QuantityRange{info.minShown, info.maxShown});
        mix.emplace_back(index, NormalizedValue(index, shown));
    };
    take(kPredelay, predelay_, "ms");
    take(kWidth, width_, "%");
    take(kLowCut, lowCut_, "Hz");
    take(kHighCut, highCut_, "Hz");
    // A switch has no quantity to parse: it is listed as 1 when on and left out when off, so
    // MixOptionsText can write it by name alone.
    if (balancedInput_)
        mix.emplace_back(kBalancedInput, 1.0f);
    if (dense_)
        mix.emplace_back(kDense, 1.0f);
    take(kModulation, modulation_, "%");
    take(kBassDecay, bassDecay_, "x");
    return mix;
}

std::string MixOptionName(int setting)
{
    std::string name = Parameter(setting).symbol;
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
}

std::string MixOptionsText(const MixSettings& mix)
{
    std::string text;
    for (const auto& [index, value] : mix) {
        const ParameterInfo& info = Parameter(index);
        text += " --" + MixOptionName(index);
        // A cut given as "off" comes back as the number at that end of its range, not as the word.
        if (!info.isSwitch)
            text += " " + Format("%g", ShownValue(index, value)) + info.unit;
    }
    return text;
}

} // namespace corvalen::cli
