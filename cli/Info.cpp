#include "cli/Info.h"

#include "analysis/FigureText.h"

#include "cli/EffectHost.h"
#include "cli/RoomResponse.h"
#include "cli/Workers.h"
#include "cli/Text.h"
#include "core/FactoryPresets.h"
#include "core/Parameters.h"

#include <cctype>
#include <string>
#include <algorithm>
#include <vector>

namespace corvalen::cli {

namespace {

const char* CategoryName(vst2::VstIntPtr category)
{
    static const char* const names[] = {"unknown", "effect", "instrument", "analysis", "mastering", "spatializer",
                                        "room effect", "surround", "restoration", "offline", "shell", "generator"};
    return category >= 0 && category < static_cast<vst2::VstIntPtr>(std::size(names)) ? names[category] : "other";
}

std::string FourChars(vst2::VstInt32 id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>((static_cast<std::uint32_t>(id) >> shift) & 0xFF);
        text += std::isprint(c) ? static_cast<char>(c) : '.';
    }
    return text;
}

std::string Flags(vst2::VstInt32 flags)
{
    static const std::pair<vst2::VstInt32, const char*> known[] = {
        {vst2::effFlagsHasEditor, "editor"},          {vst2::effFlagsCanMono, "mono"},
        {vst2::effFlagsCanReplacing, "replacing"},    {vst2::effFlagsProgramChunks, "chunks"},
        {vst2::effFlagsIsSynth, "instrument"},        {vst2::effFlagsNoSoundInStop, "no-sound-in-stop"},
        {vst2::effFlagsCanDoubleReplacing, "double"},
    };
    std::string text;
    for (const auto& [bit, name] : known)
        if (flags & bit)
            text += (text.empty() ? "" : ", ") + std::string(name);
    return text.empty() ? "none" : text;
}

std::vector<float> Values(vst2::Effect& effect)
{
    std::vector<float> values;
    for (int i = 0; i < effect.record()->numParams; ++i)
        values.push_back(effect.parameter(i));
    return values;
}

// Hosts that build a program menu make each program current in turn and
// read its name; the one current before is restored afterwards. Programs
// that all hold the same values are slots for presets, not presets, and a
// user choosing between them should know it.
void PrintPrograms(std::FILE* out, vst2::Effect& effect)
{
    const int count = effect.record()->numPrograms;
    const int current = effect.program();
    std::vector<std::string> names;
    bool alike = true;
    const std::vector<float> first = Values(effect);
    for (int i = 0; i < count; ++i) {
        effect.setProgram(i);
        names.push_back(effect.programName());
        alike = alike && Values(effect) == first;
    }
    if (count > 0)
        effect.setProgram(current);
    std::fprintf(out, "programs: %d, current %d", count, current);
    if (count > 1 && alike)
        std::fprintf(out, "; all %d hold the same values, the parameters' below", count);
    std::fprintf(out, "\n");
    for (int i = 0; i < count; ++i)
        std::fprintf(out, "  %2d  %s\n", i, names[i].c_str());
}

} // namespace

void PrintInfo(std::FILE* out, const std::optional<std::string>& modulePath)
{
    auto effect = OpenEffect(modulePath);
    const vst2::AEffect& record = *effect->record();
    std::fprintf(out, "module:     %s\n", ModuleLabel(modulePath).c_str());
    std::fprintf(out, "effect:     %s\n", effect->effectName().c_str());
    std::fprintf(out, "product:    %s\n", effect->productString().c_str());
    std::fprintf(out, "vendor:     %s, version %ld\n", effect->vendorString().c_str(), static_cast<long>(effect->dispatch(vst2::effGetVendorVersion)));
    std::fprintf(out, "unique id:  0x%08x '%s', effect version %d\n", static_cast<unsigned>(record.uniqueID), FourChars(record.uniqueID).c_str(), record.version);
    std::fprintf(out, "VST:        %ld, category %s\n", static_cast<long>(effect->dispatch(vst2::effGetVstVersion)),
                 CategoryName(effect->dispatch(vst2::effGetPlugCategory)));
    std::fprintf(out, "audio:      %d in, %d out, latency %d frames\n", record.numInputs, record.numOutputs, record.initialDelay);
    std::fprintf(out, "flags:      %s\n", Flags(record.flags).c_str());
    PrintPrograms(out, *effect);
    // Only the built-in module's parameters are known to be the core's
    // table; a module file's units are whatever its display says.
    const bool builtIn = !modulePath;
    std::fprintf(out, "parameters: %d (name, display, label, normalized value%s)\n", record.numParams,
                 builtIn ? ", range in the unit the options take" : "");
    PrintParameters(out, *effect, builtIn);
    if (!builtIn)
        return;
    // What the built-in module has beyond its eight, as the LV2, VST3 and
    // CLAP modules show it, and as render and ir take it.
    std::fprintf(out, "beyond them (options of render and ir; the LV2, VST3 and CLAP modules' parameters):\n");
    for (int i = kSmallRooms; i < kNumSettings; ++i) {
        const ParameterInfo& info = Parameter(i);
        const std::string option = "--" + MixOptionName(i);
        if (info.isSwitch)
            std::fprintf(out, "  %-18s %-16s switch, off unless given\n", option.c_str(), info.name);
        else
            std::fprintf(out, "  %-18s %-16s %g to %g %s, default %g%s\n", option.c_str(), info.name, info.minShown, info.maxShown,
                         info.unit, DefaultShown(i), i == kLowCut || i == kHighCut ? " (off)" : "");
    }
}

void PrintPresets(std::FILE* out)
{
    // Two at a time: the longest responses run to a minute, and each
    // measurement holds a few copies of its response (some 50 MB for the
    // longest), so more at once would only add memory: two already finish
    // within half a second.
    std::vector<RoomFigures> figures(kNumFactoryPresets);
    Workers workers(std::min(2u, Workers::Cores()));
    workers.Run(kNumFactoryPresets, [&](std::size_t p) { figures[p] = MeasureRoom(FactoryPresetSettings(static_cast<int>(p)), true); });
    std::fprintf(out, "factory presets of the LV2, VST3 and CLAP modules (corvalen render --preset NAME);\n"
                      "measured now on each one's wet response, broadband, at %.0f Hz:\n", kMeasureRate);
    std::fprintf(out, "%3s  %-24s %9s %9s %9s %5s  %s\n", "#", "name", "T30", "EDT", "C80", "bass", "what it is");
    for (int p = 0; p < kNumFactoryPresets; ++p) {
        const FactoryPreset& preset = FactoryPresetAt(p);
        const RoomFigures& f = figures[p];
        std::fprintf(out, "%3d  %-24s %9s %9s %9s %5s  %s\n", p, preset.name, analysis::SecondsColumn(f.t30).c_str(),
                     analysis::SecondsColumn(f.edt).c_str(), analysis::DecibelColumn(f.c80).c_str(),
                     analysis::CoefficientText(f.bassRatio).c_str(), preset.character);
    }
}

} // namespace corvalen::cli
