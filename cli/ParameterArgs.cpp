/*
 * Turns options named after a module's parameters into parameter indices and normalized values.
 * ExtractParameterArgs runs before the module is known and collects names and values unjudged;
 * MatchParameters later looks the names up in the loaded effect and has ParseValue check and
 * convert the values. Both sides of a name comparison go through NameKey.
 */
#include "cli/ParameterArgs.h"

#include "cli/CliError.h"
#include "cli/Text.h"
#include "cli/Units.h"

#include "hosts/vst2/Host.h"
#include "core/Parameters.h"

#include <cctype>
#include <optional>

namespace corvalen::cli {

namespace {

bool IsLongOption(const std::string& arg)
{
    return arg.size() > 2 && arg.starts_with("--");
}

// A bare number is normalized, as a host sends it. With a unit written
// after it ("2.5s", "-6 dB") it is the value the built-in module shows,
// taken back through the parameter table, the exact inverse of the display.
float ParseValue(const ParameterArg& arg, int index, bool unitsKnown)
{
    const std::string& text = arg.value;
    if (text.empty())
        throw CliError(ExitStatus::kUsage, "--" + arg.name + " needs a value from 0 to 1, or one in its unit");
    const std::optional<WrittenQuantity> quantity = ReadQuantity(text);
    if (!quantity)
        throw CliError(ExitStatus::kUsage, "value of --" + arg.name + " is not a number: '" + text + "'");
    // No unit means normalized, even where units are known: "0.5" is half of the 0 to 1 a host
    // sends, "0.5s" half a second on the parameter's own scale.
    if (quantity->unit.empty()) {
        if (quantity->number < 0.0 || quantity->number > 1.0)
            throw CliError(ExitStatus::kUsage, "value of --" + arg.name + " must lie from 0 to 1 (normalized), or carry its unit: " + text);
        return static_cast<float>(quantity->number);
    }
    if (!unitsKnown)
        throw CliError(ExitStatus::kUsage, "--" + arg.name + " " + text + ": units are known only for the built-in module; give " +
                                               arg.name + " normalized, from 0 to 1");
    const corvalen::ParameterInfo& info = corvalen::Parameter(index);
    const std::string range = Format("%g", info.minShown) + " to " + Format("%g", info.maxShown) + " " + info.unit;
    const std::optional<double> value = InUnit(*quantity, info.unit);
    if (!value)
        throw CliError(ExitStatus::kUsage, "--" + arg.name + " " + text + ": " + info.name + " is in " + info.unit + ", from " + range +
                                               " (or normalized, 0 to 1)");
    // The range is held in floats: "0.1s" must reach 0.1f, the shortest time.
    if (static_cast<float>(*value) < info.minShown || static_cast<float>(*value) > info.maxShown)
        throw CliError(ExitStatus::kUsage, "--" + arg.name + " " + text + " is out of range: " + info.name + " goes from " + range);
    return corvalen::NormalizedValue(index, *value);
}

// Spells a name as it could be typed: "Input BW" becomes "--input-bw", which NameKey reduces to
// the same key as the name itself.
std::string KnownNames(vst2::Effect& effect)
{
    std::string names;
    for (int i = 0; i < effect.record()->numParams; ++i) {
        std::string key;
        // The cctype functions need a value in unsigned char's range; a negative char from a
        // non-ASCII name would be undefined behaviour.
        for (const char c : effect.paramName(i))
            key += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : '-';
        names += (names.empty() ? "--" : ", --") + key;
    }
    return names.empty() ? "none" : names;
}

} // namespace

// A name made of punctuation alone gives an empty key, which MatchParameters refuses to match.
std::string NameKey(const std::string& name)
{
    std::string key;
    for (const unsigned char c : name)
        if (std::isalnum(c))
            key += static_cast<char>(std::tolower(c));
    return key;
}

std::vector<ParameterArg> ExtractParameterArgs(std::vector<std::string>& args, const std::set<std::string>& ownOptions)
{
    std::vector<ParameterArg> found;
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The "--" and what follows it stay for the command, so a file name that begins with
        // dashes can come after it.
        if (arg == "--") {
            kept.insert(kept.end(), args.begin() + i, args.end());
            break;
        }
        const std::size_t equals = arg.find('=');
        // For "--size=0.5" the '=' is at 6, so four characters from 2 give "size". "--=1" gives an
        // empty name and stays in the list.
        const std::string name = IsLongOption(arg) ? arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2) : "";
        if (name.empty() || ownOptions.contains(name)) {
            kept.push_back(arg);
            continue;
        }
        // The next word is the value whatever it begins with, so "-6dB" works. With none left the
        // value is empty, and ParseValue reports it once the name has matched.
        if (equals != std::string::npos)
            found.push_back({name, arg.substr(equals + 1)});
        else if (i + 1 < args.size())
            found.push_back({name, args[++i]});
        else
            found.push_back({name, ""});
    }
    args = std::move(kept);
    return found;
}

ParameterArg SplitAssignment(const std::string& text)
{
    // Splits at the last '=', so a name may hold one itself: "A=B=0.5" is the name "A=B" with the
    // value "0.5".
    const std::size_t equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0)
        throw CliError(ExitStatus::kUsage, "--param wants NAME=VALUE, got '" + text + "'");
    return {text.substr(0, equals), text.substr(equals + 1)};
}

std::vector<ParameterSetting> MatchParameters(vst2::Effect& effect, const std::vector<ParameterArg>& args, bool unitsKnown)
{
    std::vector<ParameterSetting> settings;
    const int count = effect.record()->numParams;
    for (const ParameterArg& arg : args) {
        const std::string key = NameKey(arg.name);
        int index = -1;
        // The first parameter wins when two names reduce to the same key.
        for (int i = 0; i < count && index < 0; ++i)
            if (!key.empty() && NameKey(effect.paramName(i)) == key)
                index = i;
        if (index < 0)
            throw CliError(ExitStatus::kUsage, "unknown option or parameter --" + arg.name + " (the module's parameters: " + KnownNames(effect) + ")");
        // A parameter given twice yields two settings, in the order typed.
        settings.push_back({index, ParseValue(arg, index, unitsKnown)});
    }
    return settings;
}

} // namespace corvalen::cli
