#include "cli/EffectHost.h"

#include "cli/CliError.h"

#include "core/FactoryPresets.h"
#include "core/PluginCore.h"
#include "core/Parameters.h"
#include "formats/vst2/PluginEntry.h"

#include <algorithm>
#include <stdexcept>

namespace corvalen::cli {

namespace {

void CheckEffect(vst2::Effect& effect, const std::string& label)
{
    if (!effect.valid())
        throw CliError(ExitStatus::kModule, label + ": not a VST 2 effect (its entry gave no effect record)");
    const vst2::AEffect& record = *effect.record();
    if (record.numInputs < 1 || record.numOutputs < 1)
        throw CliError(ExitStatus::kModule, label + ": not an audio effect (" + std::to_string(record.numInputs) + " inputs, " +
                                                std::to_string(record.numOutputs) + " outputs)");
    if (!record.processReplacing)
        throw CliError(ExitStatus::kModule, label + ": offers no replacing process call");
}

} // namespace

std::string ModuleLabel(const std::optional<std::string>& modulePath)
{
    return modulePath ? *modulePath : "built-in module";
}

std::unique_ptr<vst2::Effect> OpenEffect(const std::optional<std::string>& modulePath)
{
    std::unique_ptr<vst2::Effect> effect;
    if (!modulePath) {
        effect = std::make_unique<vst2::Effect>(&CorvalenPluginMainWithDense);
    } else {
        try {
            // The loader would search the library path for a name without a
            // slash; a user naming a file means the one in front of them.
            const bool bare = modulePath->find('/') == std::string::npos;
            effect = std::make_unique<vst2::Effect>(bare ? "./" + *modulePath : *modulePath);
        } catch (const std::runtime_error& error) {
            throw CliError(ExitStatus::kModule, error.what());
        }
    }
    CheckEffect(*effect, ModuleLabel(modulePath));
    return effect;
}

std::unique_ptr<vst2::Effect> StartEffect(const EffectSetup& setup, double sampleRate)
{
    if (setup.smallRooms && setup.modulePath)
        throw CliError(ExitStatus::kUsage, "--small-rooms is the built-in module's; " + *setup.modulePath + " has no such switch");
    if (!setup.mix.empty() && setup.modulePath)
        throw CliError(ExitStatus::kUsage, std::string("--") + MixOptionName(setup.mix.front().first) + " is the built-in module's; " +
                                               *setup.modulePath + " has no such control");
    if (setup.smooth && setup.modulePath)
        throw CliError(ExitStatus::kUsage, "--smooth is the built-in module's; " + *setup.modulePath + " has no such mode");
    if (setup.preset && setup.modulePath)
        throw CliError(ExitStatus::kUsage, "--preset is the built-in module's; " + *setup.modulePath + " has other presets, if any");
    const int preset = setup.preset ? FindFactoryPreset(*setup.preset) : -1;
    if (setup.preset && preset < 0)
        throw CliError(ExitStatus::kUsage, "no preset is called '" + *setup.preset + "' ('corvalen info --presets' lists them)");
    std::unique_ptr<vst2::Effect> effect = OpenEffect(setup.modulePath);
    // Names are checked before anything reaches the module, so a typo never
    // half-applies a setup.
    std::vector<ParameterSetting> settings = MatchParameters(*effect, setup.parameters, !setup.modulePath);
    // In the module's own order, as a host restoring a preset sets them:
    // the result must not depend on the order they were typed in.
    std::stable_sort(settings.begin(), settings.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    if (setup.program) {
        const int count = effect->record()->numPrograms;
        if (*setup.program < 0 || *setup.program >= count)
            throw CliError(ExitStatus::kUsage, "--program " + std::to_string(*setup.program) + " is out of range (" +
                                                   (count > 0 ? "the module has programs 0 to " + std::to_string(count - 1) : "the module has no programs") + ")");
    }
    effect->setSampleRate(static_cast<float>(sampleRate));
    effect->setBlockSize(kBlockFrames);
    // A module may re-apply a program's values when it is chosen, and that
    // need not leave the state it started in (the built-in one re-tunes its
    // early reflections): choosing the program in force must sound like
    // choosing none.
    if (setup.program && *setup.program != effect->program())
        effect->setProgram(*setup.program);
    if (preset >= 0)
        BuiltInCore(*effect->record()).ApplyPreset(preset);
    for (const ParameterSetting& setting : settings)
        effect->setParameter(setting.index, setting.value);
    if (setup.smallRooms)
        BuiltInCore(*effect->record()).SetParameter(kSmallRooms, 1.0f);
    for (const auto& [index, value] : setup.mix)
        BuiltInCore(*effect->record()).SetParameter(index, value);
    if (setup.smooth && !BuiltInCore(*effect->record()).SetMotion(Motion::kSmooth))
        throw CliError(ExitStatus::kModule, "no memory for the smooth engine");
    effect->resume();
    effect->dispatch(vst2::effStartProcess);
    return effect;
}

std::vector<ParameterView> ReadParameters(vst2::Effect& effect)
{
    std::vector<ParameterView> views;
    for (int i = 0; i < effect.record()->numParams; ++i)
        views.push_back({effect.paramName(i), effect.paramDisplay(i), effect.paramLabel(i), effect.parameter(i)});
    return views;
}

void PrintParameters(std::FILE* out, vst2::Effect& effect, bool withRanges)
{
    const std::vector<ParameterView> views = ReadParameters(effect);
    for (std::size_t i = 0; i < views.size(); ++i) {
        const ParameterView& view = views[i];
        char value[32];
        std::snprintf(value, sizeof value, "(%.4g)", view.value);
        std::fprintf(out, "  %-12s %12s %-8s ", view.name.c_str(), view.display.c_str(), view.label.c_str());
        if (withRanges && IsParameter(static_cast<int>(i))) {
            // The range column starts after the widest usual value, and a
            // wider one still keeps a space before it.
            const auto& info = Parameter(static_cast<int>(i));
            std::fprintf(out, "%-9s %g to %g %s\n", value, info.minShown, info.maxShown, info.unit);
        } else {
            std::fprintf(out, "%s\n", value);
        }
    }
}

} // namespace corvalen::cli
