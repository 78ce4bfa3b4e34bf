// The CLAP or VST3 module's state path for libFuzzer, driven as a host
// drives it: the module linked into this program (its entry, DPF's
// wrapper and ours in front of it), reached through our own host of the
// format (hosts/clap, hosts/vst3), a state loaded as a host loads one.
// Built twice, with CORVALEN_FUZZ_CLAP or CORVALEN_FUZZ_VST3.
//
// Each input is one state, made one of three ways by its first byte
// (modulo 3):
//   0  the bytes themselves;
//   1  the base state (an instance at 120 m and 2.5 s, Time set first)
//      with up to eight edits, each a position (16 bits) and an edit: a
//      bit flipped, a byte set, the state cut there, or a byte put in;
//   2  the base state with one of its strings (next byte: which) replaced
//      by the rest of the input.
// The invariants:
//   - no crash and no sanitizer report;
//   - refused means unchanged: after a state the host was told is refused,
//     the parameters the host reads and the state it saves are the base's;
//   - a state taken, saved again and loaded again, is taken and saves the same;
//   - after it, a block of finite noise comes out finite.
// One instance serves the whole run; each input starts from the base.
// The seeds are the DPF fuzzer's (corpus-dpf/): any bytes are an input.

#include "fuzz/NoiseBlock.h"
#include "fuzz/Reader.h"

#ifdef CORVALEN_FUZZ_CLAP
#include "hosts/clap/ClapHost.h"
#else
#include "hosts/vst3/Vst3Host.h"
#include "travesty/edit_controller.h"
#endif

#include "core/Parameters.h"
#include "formats/dpf/ParameterIndex.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using corvalen::fuzz::Reader;

constexpr std::uint32_t kFrames = 64;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "INVARIANT BROKEN: %s\n", what);
    std::abort();
}

// The module as this program holds it, through our host of its format.
#ifdef CORVALEN_FUZZ_CLAP
struct Host {
    claphost::Plugin fx{""}; // the program itself: the module is linked in
    Host() { fx.activate(44100.0, 1, kFrames); }
    void Set(int index, double shown) { fx.setParameter(static_cast<clap_id>(corvalen::HostParameterOf(index)), shown); }
    std::vector<double> Parameters() const
    {
        // The meters follow the audio, not the state: left out.
        std::vector<double> values;
        for (std::uint32_t i = 0; i < fx.parameterCount(); ++i)
            if (const clap_param_info_t info = fx.parameterInfo(i); !(info.flags & CLAP_PARAM_IS_READONLY))
                values.push_back(fx.parameter(info.id));
        return values;
    }
    void Process(const float* inL, const float* inR, float* outL, float* outR) { fx.process(inL, inR, outL, outR, kFrames); }
};
#else
struct Host {
    vst3host::Plugin fx{""};
    Host() { fx.activate(44100.0, kFrames); }
    void Set(int index, double shown) { fx.setParameter(fx.parameterId(corvalen::Parameter(index).name), shown); }
    std::vector<double> Parameters() const
    {
        // The meters follow the audio, not the state: left out.
        std::vector<double> values;
        for (const vst3host::ParameterInfo& info : fx.parameters())
            if (!(info.flags & V3_PARAM_READ_ONLY))
                values.push_back(fx.parameter(info.id));
        return values;
    }
    void Process(const float* inL, const float* inR, float* outL, float* outR) { fx.process(inL, inR, outL, outR, kFrames); }
};
#endif

void RunBlock(Host& host)
{
    static corvalen::fuzz::NoiseBlock<kFrames> block;
    host.Process(block.inputs[0], block.inputs[1], block.outputs[0], block.outputs[1]);
    if (!block.OutputFinite())
        Fail("a block of finite noise came out not finite");
}

struct Base {
    Bytes state;
    std::vector<double> parameters;
};

Host& Instance(Base& base)
{
    static Host* host = [&base] {
        auto* h = new Host();
        h->Set(corvalen::kReverbTime, 2.5);
        h->Set(corvalen::kRoomSize, 120.0);
        RunBlock(*h);
        base.state = h->fx.saveState();
        // The values as a loaded state leaves them (VST3: the controller's
        // from DPF's texts, no longer the host's own doubles).
        h->fx.loadState(base.state);
        base.parameters = h->Parameters();
        return h;
    }();
    return *host;
}

Bytes Edited(const Bytes& base, Reader& in)
{
    Bytes state = base;
    const int edits = in.u8() % 9;
    for (int i = 0; i < edits && !state.empty(); ++i) {
        const std::size_t at = in.u16() % state.size();
        const std::uint8_t edit = in.u8(), byte = in.u8();
        switch (edit % 4) {
        case 0: state[at] ^= static_cast<std::uint8_t>(1u << (byte % 8)); break;
        case 1: state[at] = byte; break;
        case 2: state.resize(at); break;
        default: state.insert(state.begin() + static_cast<std::ptrdiff_t>(at), byte); break;
        }
    }
    return state;
}

// The base with its n-th string (each ends in a zero byte) replaced.
Bytes WithString(const Bytes& base, Reader& in)
{
    std::vector<std::size_t> starts = {0};
    for (std::size_t i = 0; i < base.size(); ++i)
        if (base[i] == 0)
            starts.push_back(i + 1);
    const std::size_t which = in.u8() % (starts.size() - 1);
    std::size_t end = starts[which];
    while (end < base.size() && base[end] != 0)
        ++end;
    Bytes state(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(starts[which]));
    state.insert(state.end(), in.here(), in.here() + in.remaining());
    state.insert(state.end(), base.begin() + static_cast<std::ptrdiff_t>(end), base.end());
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Base base;
    Host& host = Instance(base);
    if (!host.fx.loadState(base.state) || host.fx.saveState() != base.state)
        Fail("the base state does not bring the instance back");

    Reader in(data, size);
    const std::uint8_t mode = in.u8() % 3;
    const Bytes state = mode == 0 ? Bytes(in.here(), in.here() + in.remaining()) : mode == 1 ? Edited(base.state, in) : WithString(base.state, in);
    if (!host.fx.loadState(state)) {
        if (host.Parameters() != base.parameters)
            Fail("a state refused changed the parameters");
        if (host.fx.saveState() != base.state)
            Fail("a state refused changed the state");
    } else {
        const Bytes taken = host.fx.saveState();
        if (!host.fx.loadState(taken) || host.fx.saveState() != taken)
            Fail("a state taken, saved and loaded again, does not save the same");
    }
    RunBlock(host);
    return 0;
}
