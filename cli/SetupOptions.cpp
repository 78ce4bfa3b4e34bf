#include "cli/SetupOptions.h"

#include "cli/Text.h"
#include "cli/Units.h"
#include "core/Parameters.h"

#include <cstdio>
#include <set>

namespace corvalen::cli {

namespace {

std::string ParameterHelp()
{
    std::string text = "Parameters by the module's own names, case and punctuation ignored: --input-bw 1\n"
                       "or --param 'Input BW=1'. A bare number is normalized, 0 to 1, as a host sends it;\n"
                       "for the built-in module a number with its unit is the value shown: --time 2.5s\n"
                       "--size 30m --damp 40% --dry -6dB (-90dB is off), within the ranges below. A name\n"
                       "that is also an option of the command takes --param: --tail is always a length\n"
                       "in seconds, the built-in Tail level is --param tail=-3dB.\n"
                       "The built-in module's:";
    for (int i = 0; i < corvalen::kNumParameters; ++i) {
        const corvalen::ParameterInfo& info = corvalen::Parameter(i);
        char range[64];
        std::snprintf(range, sizeof range, " (%g to %g %s)", info.minShown, info.maxShown, info.unit);
        text += std::string(i % 4 == 0 ? "\n  " : ", ") + info.name + range;
    }
    text += "\nThe mix controls shape the wet signal alone and at their defaults change nothing.";
    return text;
}

std::set<std::string> LongNames(const CLI::App& command)
{
    std::set<std::string> names = {"help"};
    for (const CLI::Option* option : command.get_options())
        for (const std::string& name : option->get_lnames())
            names.insert(name);
    return names;
}

} // namespace

void SetupOptions::AddTo(CLI::App& command)
{
    command.add_option("--plugin", plugin_, "VST 2 module file to use instead of the built-in one")->type_name("PATH");
    command.add_option("--program", program_, "program to load before the parameters; the one already current is not "
                                              "sent again (the built-in module's 16 all hold the same values)")
        ->type_name("N");
    command.add_option("--param", params_, "set a parameter by name, for any name")->type_name("NAME=VALUE");
    command.add_option("--preset", preset_, "start from a factory preset of the built-in module, by name "
                                            "('corvalen info --presets' lists them); parameters change it")
        ->type_name("NAME");
    command.add_flag("--small-rooms", smallRooms_, "small rooms: the built-in module's diffusion follows Size, so that "
                                                   "small sizes with short times sound like small rooms (off: as built)");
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
    command.add_flag("--smooth", smooth_, "the built-in module's smooth engine, as the LV2, VST3 and CLAP modules run it "
                                          "(the same bits, since nothing moves in a render)");
    command.footer(ParameterHelp);
}

void SetupOptions::TakeParameters(std::vector<std::string>& words, const CLI::App& command)
{
    byName_ = ExtractParameterArgs(words, LongNames(command));
}

EffectSetup SetupOptions::Setup() const
{
    EffectSetup setup{plugin_, program_, {}, smallRooms_, smooth_, {}, preset_};
    // Each in its unit and range, as the table shows it; "off" for a cut
    // is the end of its range that lets everything through.
    const auto mix = [&](int index, const std::optional<std::string>& text, const char* unit) {
        if (!text)
            return;
        const ParameterInfo& info = Parameter(index);
        const std::string option = "--" + MixOptionName(index);
        double shown = index == kLowCut ? info.minShown : info.maxShown;
        if (!(index == kLowCut || index == kHighCut) || Lower(*text) != "off")
            shown = ParseQuantity(option, *text, unit, QuantityRange{info.minShown, info.maxShown});
        setup.mix.emplace_back(index, NormalizedValue(index, shown));
    };
    mix(kPredelay, predelay_, "ms");
    mix(kWidth, width_, "%");
    mix(kLowCut, lowCut_, "Hz");
    mix(kHighCut, highCut_, "Hz");
    if (balancedInput_)
        setup.mix.emplace_back(kBalancedInput, 1.0f);
    for (const std::string& assignment : params_)
        setup.parameters.push_back(SplitAssignment(assignment));
    setup.parameters.insert(setup.parameters.end(), byName_.begin(), byName_.end());
    return setup;
}

} // namespace corvalen::cli
