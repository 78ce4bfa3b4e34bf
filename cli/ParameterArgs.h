#pragma once

// Parameters given on the command line by the module's own names:
// "--input-bw 1", "--size=0.5" or "--param 'Input BW=1'". Which names exist is
// known only once the module is loaded, so they are taken out of the
// argument list before the options are parsed and matched afterwards.

#include <set>
#include <string>
#include <vector>

namespace vst2 {
class Effect;
}

namespace corvalen::cli {

struct ParameterArg {
    std::string name;  // as typed, without the dashes
    std::string value; // as typed
};

struct ParameterSetting {
    int index;
    float value;
};

// Removes every "--NAME VALUE" and "--NAME=VALUE" whose NAME is not one of
// the command's own long options and returns them in order.
std::vector<ParameterArg> ExtractParameterArgs(std::vector<std::string>& args, const std::set<std::string>& ownOptions);

// "NAME=VALUE", as --param takes it.
ParameterArg SplitAssignment(const std::string& text);

// Case and punctuation do not count: "input-bw", "INPUT_BW" and "inputbw" all
// name "Input BW". A value is a normalized number from 0 to 1 or, when the
// units are known (the built-in module, whose parameters are the core's
// table), a number in the parameter's unit with the unit written: "2.5s",
// "30m", "40%", "-6dB", or in another of its kind ("2500ms", Units.h). Throws a usage error naming the module's parameters
// when a name is unknown, and one naming the range for a value that does
// not fit.
std::vector<ParameterSetting> MatchParameters(vst2::Effect& effect, const std::vector<ParameterArg>& args, bool unitsKnown);

std::string NameKey(const std::string& name);

} // namespace corvalen::cli
