#include "Info.h"

#include "EffectHost.h"

#include <cctype>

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

// Hosts that build a program menu make each program current in turn and
// read its name; the one current before is restored afterwards.
void PrintPrograms(std::FILE* out, vst2::Effect& effect)
{
    const int count = effect.record()->numPrograms;
    const int current = effect.program();
    std::fprintf(out, "programs: %d, current %d\n", count, current);
    for (int i = 0; i < count; ++i) {
        effect.setProgram(i);
        std::fprintf(out, "  %2d  %s\n", i, effect.programName().c_str());
    }
    if (count > 0)
        effect.setProgram(current);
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
    std::fprintf(out, "parameters: %d (name, display, label, normalized value)\n", record.numParams);
    PrintParameters(out, *effect);
}

} // namespace corvalen::cli
