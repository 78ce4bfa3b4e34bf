/*
 * Gathers the options that describe how the effect is set up and turns them into one EffectSetup.
 * AddTo registers them and the help text, TakeParameters pulls parameters written as options of
 * their own out of the command's words, and Setup combines both sources. TakeParameters needs a
 * command whose options have all been added, since it tells the two kinds apart by name.
 */
#include "cli/SetupOptions.h"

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
    // Names, ranges and units come from the parameter table itself, so the help follows any change
    // to it. Four parameters go on a line.
    for (int i = 0; i < corvalen::kNumParameters; ++i) {
        const corvalen::ParameterInfo& info = corvalen::Parameter(i);
        char range[64];
        std::snprintf(range, sizeof range, " (%g to %g %s)", info.minShown, info.maxShown, info.unit);
        text += std::string(i % 4 == 0 ? "\n  " : ", ") + info.name + range;
    }
    text += "\nThe mix controls shape the wet signal alone and at their defaults change nothing;\n"
            "the dense voice (--dense) and its controls are off or neutral unless given.";
    return text;
}

std::set<std::string> LongNames(const CLI::App& command)
{
    // Names without their dashes that belong to the command. "help" is put in by hand, so it
    // counts as taken whatever the list of options holds.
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
    mix_.AddTo(command);
    command.add_flag("--smooth", smooth_, "the built-in module's smooth engine, as the LV2, VST3 and CLAP modules run it "
                                          "(the same bits, since nothing moves in a render)");
    command.footer(ParameterHelp);
}

void SetupOptions::TakeParameters(std::vector<std::string>& words, const CLI::App& command)
{
    // The command's own names are passed along so that render's --tail remains its length option
    // and is not taken for the built-in Tail level. The words are handed over by reference for the
    // extraction to change.
    byName_ = ExtractParameterArgs(words, LongNames(command));
}

EffectSetup SetupOptions::Setup() const
{
    // The values are matched to EffectSetup's fields by position, so reordering those fields means
    // reordering this list.
    EffectSetup setup{plugin_, program_, {}, smallRooms_, smooth_, {}, preset_};
    setup.mix = mix_.Settings();
    for (const std::string& assignment : params_)
        setup.parameters.push_back(SplitAssignment(assignment));
    // Parameters given by their own names follow all --param ones, wherever they stood on the
    // command line. With --time 2s --param size=30m, size comes first in the list.
    setup.parameters.insert(setup.parameters.end(), byName_.begin(), byName_.end());
    return setup;
}

} // namespace corvalen::cli
