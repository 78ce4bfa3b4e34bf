// The DPF adapter's state for libFuzzer, as the LV2, VST3 and CLAP wrappers
// reach it: DPF's PluginExporter (the object each wrapper drives) over our
// plug-in class, a text handed to setState, decoded from base64 by the adapter and
// loaded by the core. Each input is one such text, made one of three ways
// by its first byte (modulo 3):
//   0  the text itself: each further byte below 0xF0 a base64 character,
//      the others '=', a blank, a line break or any character at all;
//   1  a saved state (next byte modulo 3: a fresh instance's, the bank
//      chunk of the VST 2 module's layout, or its program chunk) changed
//      by up to eight mutations of ChunkMutation.h (each a signed 16-bit
//      value and 32 bits), then put in base64;
//   2  the rest as the name of a factory preset, under the preset key.
// Before it, the mix lock as the first byte says (divided by 3, modulo 3):
//   0  left off, as a fresh instance has it;
//   1  turned on;
//   2  the next byte as a one-character text under the lock's key (none
//      for a zero byte).
// The invariants:
//   - no crash and no sanitizer report;
//   - the lock reads back "0" or "1": what its key was given where that is
//     one of the two, else what it read before;
//   - with the lock on, a preset chosen leaves Dry and Wet as they were;
//   - the state read back after any text, handed back, is taken and reads
//     back the same (what a refused text leaves is the state before it);
//   - a text under a key the plug-in does not have changes nothing;
//   - after it, while every parameter holds a finite value, a block of
//     finite noise comes out finite.
//
// The seeds in corpus-dpf/ open each way:
//   fresh-state               a fresh instance's state, unchanged
//   fresh-state-resealed      its current preset, a value and the tap
//                             decay's kind changed behind a resealed CRC
//   bank-chunk                the VST 2 bank chunk, as a session saved
//                             before the presets holds it
//   program-chunk-cut         the program chunk, cut short and resealed
//   text-with-padding         base64 characters with '=', blanks and line
//                             breaks among them
//   preset-names              the preset key with a name that is one
//   keep-mix-on-preset        a preset chosen with the mix lock on
//   keep-mix-given-text       the lock's key given "1", then a preset

#include "DistrhoPluginInternal.hpp"
#include "extra/Base64.hpp"

#include "core/PluginCore.h"
#include "formats/dpf/Base64Text.h"
#include "formats/dpf/ParameterIndex.h"
#include "fuzz/ChunkMutation.h"
#include "fuzz/NoiseBlock.h"
#include "fuzz/Reader.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using DISTRHO_NAMESPACE::PluginExporter;
using DISTRHO_NAMESPACE::String;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "INVARIANT BROKEN: %s\n", what);
    std::abort();
}

using corvalen::fuzz::Reader;

constexpr const char* kStateKey = "state";
constexpr const char* kPresetKey = "preset";
constexpr const char* kKeepMixKey = "keep_mix";
constexpr std::uint32_t kFrames = 64;

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string TextOf(Reader& in)
{
    std::string text;
    while (!in.empty()) {
        const std::uint8_t b = in.u8();
        if (b < 0xF0) {
            text += kAlphabet[b % 64];
            continue;
        }
        switch (b) {
        case 0xF0: text += '='; break;
        case 0xF1: text += ' '; break;
        case 0xF2: text += '\n'; break;
        default: {
            const char c = static_cast<char>(in.u8());
            if (c != '\0')
                text += c;
        }
        }
    }
    return text;
}

// The saved states to start from, as hosts and old sessions hand them
// over: a fresh instance's, and the VST 2 module's bank and program chunks.
struct BaseStates {
    String fresh;
    std::vector<std::uint8_t> blobs[3];
};

const BaseStates& Bases(PluginExporter& plugin)
{
    static const BaseStates bases = [&plugin] {
        BaseStates b;
        b.fresh = plugin.getStateValue(kStateKey);
        b.blobs[0] = d_getChunkFromBase64String(b.fresh.buffer());
        const corvalen::PluginCore vst2Layout;
        for (int i = 1; i < 3; ++i) {
            b.blobs[i].resize(corvalen::kMaxStateSize);
            const auto scope = i == 1 ? corvalen::StateScope::kBank : corvalen::StateScope::kProgram;
            b.blobs[i].resize(vst2Layout.SaveState(scope, b.blobs[i].data()));
        }
        return b;
    }();
    return bases;
}

std::string MutatedState(PluginExporter& plugin, Reader& in)
{
    std::vector<std::uint8_t> blob = Bases(plugin).blobs[in.u8() % 3];
    const int mutations = in.u8() % 9;
    for (int i = 0; i < mutations; ++i) {
        const auto value = static_cast<std::int16_t>(in.u16());
        corvalen::fuzz::Mutate(blob, value, in.u32());
    }
    // Not DPF's String::asBase64, which overruns its buffer for fewer than
    // 15 bytes: the plug-in only ever encodes its whole state, and a mutated
    // blob may be any length.
    return corvalen::Base64Text(blob.data(), blob.size());
}

void RunBlock(PluginExporter& plugin)
{
    static corvalen::fuzz::NoiseBlock<kFrames> block;
    const float* in[2] = {block.inputs[0], block.inputs[1]};
    float* out[2] = {block.outputs[0], block.outputs[1]};
    plugin.run(in, out, kFrames);
    bool finite = true;
    for (std::uint32_t i = 0; i < plugin.getParameterCount(); ++i)
        finite = finite && std::isfinite(plugin.getParameterValue(i));
    if (finite && !block.OutputFinite())
        Fail("a block of finite noise came out not finite");
}

// One instance for the whole run, as building one per input would cost
// most of the time; each input starts from a fresh instance's state.
PluginExporter& Instance()
{
    static PluginExporter* plugin = [] {
        DISTRHO_NAMESPACE::d_nextBufferSize = kFrames;
        DISTRHO_NAMESPACE::d_nextSampleRate = 44100.0;
        auto* instance = new PluginExporter(nullptr, nullptr, nullptr, nullptr);
        // Switched on once: switching on clears every delay line, which
        // would cost more than all the rest of an input.
        instance->activate();
        return instance;
    }();
    return *plugin;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PluginExporter& plugin = Instance();
    const BaseStates& bases = Bases(plugin);
    plugin.setState(kStateKey, bases.fresh.buffer());
    if (std::strcmp(plugin.getStateValue(kStateKey).buffer(), bases.fresh.buffer()) != 0)
        Fail("a fresh instance's state does not bring it back");

    plugin.setState(kKeepMixKey, "0");
    Reader in(data, size);
    const std::uint8_t first = in.u8();
    const std::uint8_t mode = first % 3;
    if (first / 3 % 3 == 1) {
        plugin.setState(kKeepMixKey, "1");
    } else if (first / 3 % 3 == 2) {
        const String before = plugin.getStateValue(kKeepMixKey);
        const char given[2] = {static_cast<char>(in.u8()), '\0'};
        plugin.setState(kKeepMixKey, given);
        const bool taken = std::strcmp(given, "0") == 0 || std::strcmp(given, "1") == 0;
        if (std::strcmp(plugin.getStateValue(kKeepMixKey).buffer(), taken ? given : before.buffer()) != 0)
            Fail("the mix lock does not read back what it was given, or what it read before");
    }
    const String lock = plugin.getStateValue(kKeepMixKey);
    if (lock != "0" && lock != "1")
        Fail("the mix lock reads back neither 0 nor 1");

    if (mode == 2) {
        const std::uint32_t dry = corvalen::HostParameterOf(corvalen::kDryLevel);
        const std::uint32_t wet = corvalen::HostParameterOf(corvalen::kWetLevel);
        // A mix of the user's own, which no preset holds.
        plugin.setParameterValue(dry, -20.0f);
        plugin.setParameterValue(wet, -3.0f);
        const float mix[2] = {plugin.getParameterValue(dry), plugin.getParameterValue(wet)};
        plugin.setState(kPresetKey, TextOf(in).c_str());
        if (lock == "1" && (plugin.getParameterValue(dry) != mix[0] || plugin.getParameterValue(wet) != mix[1]))
            Fail("a preset chosen with the mix lock on moved Dry or Wet");
    } else {
        const std::string text = mode == 0 ? TextOf(in) : MutatedState(plugin, in);
        plugin.setState(kStateKey, text.c_str());
        const String taken = plugin.getStateValue(kStateKey);
        plugin.setState("no such key", text.c_str());
        if (std::strcmp(plugin.getStateValue(kStateKey).buffer(), taken.buffer()) != 0)
            Fail("a text under a key the plug-in does not have changed the state");
    }

    const String after = plugin.getStateValue(kStateKey);
    plugin.setState(kStateKey, after.buffer());
    if (std::strcmp(plugin.getStateValue(kStateKey).buffer(), after.buffer()) != 0)
        Fail("the state read back, handed back, does not read back the same");
    RunBlock(plugin);
    return 0;
}
