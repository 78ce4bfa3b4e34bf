// Writes the LV2 bundle's presets.ttl in place of the one DPF generates:
//
//   corvalen_lv2_presets PRESETS_TTL
//
// DPF writes a whole number as an integer literal (pset:value 75), and
// lilv hosts such as lv2file then skip that port, so a preset's Size of
// 75 m would leave the Size in force. Here every value is a float literal,
// and each preset says in its comment what room it is and what it gives.
// Each carries the state too, the factory state of an instance that chose
// it, so that hosts restoring state get every setting at once and the
// early reflections with the preset's own Time. This goes once DPF writes
// float literals and the state of each preset as the plug-in gives it.

#include "formats/dpf/Base64Text.h"
#include "formats/dpf/DistrhoPluginInfo.h"
#include "core/FactoryPresets.h"
#include "core/PluginCore.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// The value as the plug-in reports it (a float), always with a decimal
// point or an exponent, so that turtle reads a decimal.
std::string FloatLiteral(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    std::string literal = text;
    if (literal.find_first_of(".en") == std::string::npos)
        literal += ".0";
    return literal;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvalen_lv2_presets PRESETS_TTL\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fputs("@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
               "@prefix owl:   <http://www.w3.org/2002/07/owl#> .\n"
               "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
               "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
               "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n"
               "<urn:distrho:state>\n"
               "    a owl:DatatypeProperty ;\n"
               "    rdfs:label \"Plugin state key-value string pair\" ;\n"
               "    rdfs:domain state:State ;\n"
               "    rdfs:range xsd:string .\n",
               out);
    corvalen::PluginCore core(corvalen::PluginCore::kDefaultRate, corvalen::Motion::kExact, corvalen::PluginCore::Programs::kFactoryPresets);
    for (int p = 0; p < corvalen::kNumFactoryPresets; ++p) {
        const corvalen::FactoryPreset& preset = corvalen::FactoryPresetAt(p);
        core.ApplyPreset(p);
        std::uint8_t blob[corvalen::kMaxStateSize];
        const std::size_t size = core.SaveState(corvalen::StateScope::kFactory, blob);
        // DPF's own URIs, which its manifest lists with the names.
        std::fprintf(out, "\n<%s#preset%03d>\n", DISTRHO_PLUGIN_URI, p + 1);
        std::fprintf(out, "    rdfs:comment \"%s - %s. T30 %.2f s, EDT %.2f s, C80 %.1f dB, bass ratio %.2f (broadband, wet only, 48 kHz).\" ;\n",
                     preset.name, preset.character, preset.t30, preset.edt, preset.c80, preset.bassRatio);
        std::fprintf(out, "    state:state [\n        <urn:distrho:state>\n\"\"\"%s\"\"\" ;\n    ] ;\n\n", corvalen::Base64Text(blob, size).c_str());
        std::fputs("    lv2:port", out);
        for (int i = 0; i < corvalen::kNumSettings; ++i)
            std::fprintf(out, "%s [\n        lv2:symbol \"%s\" ;\n        pset:value %s ;\n    ]", i == 0 ? "" : " ,\n   ",
                         corvalen::Parameter(i).symbol, FloatLiteral(static_cast<float>(corvalen::ShownValue(i, core.GetParameter(i)))).c_str());
        std::fputs(" .\n", out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
