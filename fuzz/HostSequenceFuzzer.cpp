// A hostile host for libFuzzer: each input is a sequence of host calls played
// on one instance through its AEffect record, the way a host reaches a module.
// The invariants are checked as the calls are made:
//   - no crash and no sanitizer report (the sanitizers see to that);
//   - no host buffer is written past the text's bound and its terminator, and
//     a call that answers no text writes nothing at all;
//   - processReplacing writes no frame past the count, and the accumulating
//     process call writes nothing;
//   - while every parameter holds a finite value, each output sample whose
//     own input sample is finite is finite;
//   - a chunk the effect refuses changes nothing (both chunks read back as
//     before), and one it takes reads back byte for byte; a resealed one it
//     takes may read back in another layout (a state with small rooms off
//     is written as version 1), which is then taken and read back as it is;
//   - no sequence leaves lasting damage: rate 44100, a fresh instance's bank
//     chunk, off and on, and the impulse response is that of a fresh
//     instance treated alike. (The chunk, because the parameters alone do
//     not hold the decay the tap gains kept at the last room-size change.)
//
// Input layout: byte 0 is the host's answer to the version query (0 means a
// host that gets no instance); then actions, each an action byte followed by
// its arguments. Missing bytes read as zero, so every input is valid. An input
// processes at most eight blocks; a block action past those takes no bytes.
// The chunk opcodes take no bytes of their own: effSetChunk hands back the
// chunk the effect gives now, changed by value and opt's bits as
// ChunkMutation.h says: as is for value 0, a byte or (bit 9 of opt's bits)
// a word changed for a positive value, cut or grown to -value bytes for a
// negative one, and with bit 8 sealed again behind a new length and CRC.
//
// The seeds in corpus/ each open one region of host calls that random bytes
// would be slow to reach; the fuzz run grows a copy of them.
//   settle-only               nothing but the settling that ends every input
//   host-without-version      a host that answers 0 to the version query
//   every-opcode              each opcode of kOpcodes once: index 3, value 0,
//                             opt 1.0, an empty text where one is taken
//   parameter-texts           name, label and display of indices 0 to 8, -1,
//                             -128 and INT32_MAX
//   parameters-raw-bits       indices -1 to 9 set from raw bit patterns (a
//                             subnormal among them), then a block in place
//   parameters-special-values every parameter at a value no knob sends (1e30,
//                             +-inf, +-NaN, a subnormal, FLT_MAX, 1.5), then
//                             noise strewn with the same; with parameters
//                             not finite, the guards and the settling are
//                             what must hold
//   programs-and-names        names of 30 and 200 characters and an empty one,
//                             programs 16 and -1 beside the bank's own
//   block-sizes               block sizes 0, -1, INT32_MAX, INT32_MIN, 1 and
//                             8192, then a block of 300 frames
//   noise-blocks              noise in blocks of 512, 4096 in place, 0, and
//                             8192 from one buffer handed as both inputs
//   mono-host-in-place        one buffer as both inputs (so the in-place bit
//                             goes unused), a constant 99999 just inside the
//                             input guard, and the accumulating call
//   raw-samples               777 frames in place whose samples are the
//                             input's own bytes
//   rate-change-and-resume    an impulse at 48000, then 384000 with blocks of
//                             64, off and on, and noise
//   rates-out-of-range        0, -44100, 1, 1e9, +-inf, NaN and a subnormal
//                             rate, each switched on and run
//   rates-just-out-of-range   7999 and 384000.9, a step past each end of the
//                             range (a seed of its own for the block limit)
//   chunks                    bank and program chunks read, handed back as
//                             they are, damaged, cut short, grown and empty,
//                             around a parameter change and a block
//   chunks-resealed           bank and program chunks with a field changed
//                             behind a resealed length and CRC: the current
//                             program (taken, then out of range), the
//                             version, the scope, a value NaN and one just
//                             above 1, a name, the tap decay's kind; and
//                             cut short, resealed

#include "formats/vst2/PluginEntry.h"
#include "fuzz/ChunkMutation.h"
#include "fuzz/Reader.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

using vst2::AEffect;
using vst2::VstInt32;
using vst2::VstIntPtr;

[[noreturn]] void Fail(const char* what, long long detail = 0)
{
    std::fprintf(stderr, "INVARIANT BROKEN: %s (%lld)\n", what, detail);
    std::abort();
}

using corvalen::fuzz::Reader;

// Values a careless or hostile host hands over, and the edges the tuning and
// the input guard turn on: 100000 and the float above it bound the input
// guard, 0.0577 lies just below where the room grows past its smallest, 1e-7
// and 4e-8 fall either side of the level's -90 dB cut-off once rounded, and
// the pair around 1 straddles the top of the normalized range. Raw bit
// patterns come too.
float SpecialValue(std::uint8_t which)
{
    static const float values[] = {
        0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1.5f, 1e30f, -1e30f, FLT_MAX, -FLT_MAX,
        FLT_MIN, 1e-40f /* subnormal */, -1e-45f,
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
        100000.0f, 100000.0078125f, 1e-7f, 4e-8f, 0.0577f, 0.999999f, 1.000001f};
    return values[which % (sizeof values / sizeof values[0])];
}

float AnyFloat(Reader& in)
{
    const std::uint8_t mode = in.u8();
    return mode < 0x80 ? SpecialValue(in.u8()) : in.bits();
}

float SampleRate(Reader& in)
{
    static const float rates[] = {
        44100.0f, 48000.0f, 96000.0f, 8000.0f, 7999.0f, 384000.0f, 384000.9f, 384001.0f, 22050.0f,
        192000.0f, 0.0f, -0.0f, -44100.0f, 1.0f, 1e9f, 2147483648.0f, FLT_MAX,
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(), 1e-40f, 44100.9f, 11025.0f};
    const std::uint8_t mode = in.u8();
    return mode < 0xC0 ? rates[in.u8() % (sizeof rates / sizeof rates[0])] : in.bits();
}

// What each dispatcher opcode may write into the host's buffer: the text
// bound plus its terminator, or nothing.
struct TextRule {
    int maxBytes;
    bool alwaysTerminated;
};

TextRule RuleFor(VstInt32 opcode)
{
    switch (opcode) {
    case vst2::effGetParamLabel:
    case vst2::effGetParamDisplay:
    case vst2::effGetParamName:
        return {vst2::kVstMaxParamStrLen + 1, true};
    case vst2::effGetProgramName:
        return {vst2::kVstMaxProgNameLen + 1, true};
    case vst2::effGetProgramNameIndexed:
        return {vst2::kVstMaxProgNameLen + 1, false};
    case vst2::effGetEffectName:
        return {vst2::kVstMaxEffectNameLen + 1, true};
    case vst2::effGetVendorString:
        return {vst2::kVstMaxVendorStrLen + 1, true};
    case vst2::effGetProductString:
        return {vst2::kVstMaxProductStrLen + 1, true};
    default:
        return {0, false};
    }
}

bool TakesText(VstInt32 opcode)
{
    return opcode == vst2::effSetProgramName || opcode == vst2::effCanDo || opcode == vst2::effString2Parameter;
}

// Every opcode a VST 2.4 host may send, effClose apart (it ends the sequence).
const VstInt32 kOpcodes[] = {
    0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
    28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51,
    52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75,
    76, 77, 78};

std::uint8_t gVersionAnswer = 1;

VstIntPtr VSTCALLBACK Callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    switch (opcode) {
    case vst2::audioMasterVersion:
        return gVersionAnswer;
    case vst2::audioMasterGetSampleRate:
        return 44100;
    case vst2::audioMasterGetBlockSize:
        return 512;
    default:
        return 0;
    }
}

constexpr int kIrFrames = 16384;
constexpr int kIrBlock = 256;
constexpr int kMaxFrames = 8192;
constexpr int kGuardFrames = 16;
constexpr float kGuardSample = -1234.5f; // never a result the engine could hand back by chance
constexpr unsigned char kGuardByte = 0xA5;
constexpr std::size_t kTextBuffer = 512;

// One instance and the host-side state the invariants need.
class Session {
public:
    explicit Session(AEffect* effect) : fx_(effect)
    {
        for (bool& finite : paramFinite_)
            finite = true;
    }
    ~Session()
    {
        if (fx_)
            fx_->dispatcher(fx_, vst2::effClose, 0, 0, nullptr, 0.0f);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    AEffect* effect() const { return fx_; }

    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt, const char* input = nullptr,
                       std::size_t inputSize = 0)
    {
        if (opcode == vst2::effGetChunk)
            return static_cast<VstIntPtr>(GetChunk(index != 0).size());
        if (opcode == vst2::effSetChunk) {
            std::vector<std::uint8_t> chunk = GetChunk(index != 0);
            std::uint32_t bits;
            std::memcpy(&bits, &opt, sizeof bits);
            const bool sealed = corvalen::fuzz::Mutate(chunk, value, bits);
            return SetChunk(chunk, index != 0, sealed);
        }
        // Programs come from the bank, and a chunk can fill the bank with
        // any value a parameter can hold.
        struct Refresh {
            Session& s;
            bool due;
            ~Refresh()
            {
                if (due)
                    s.ReadFiniteness();
            }
        } refresh{*this, opcode == vst2::effSetProgram};

        // A text the host sends sits in a buffer of exactly its own size, so
        // the sanitizer sees any read past its terminator.
        std::unique_ptr<char[]> text;
        unsigned char buffer[kTextBuffer];
        void* ptr = buffer;
        if (TakesText(opcode)) {
            text.reset(new char[inputSize + 1]);
            std::memcpy(text.get(), input, inputSize);
            text[inputSize] = '\0';
            ptr = text.get();
        } else {
            std::memset(buffer, kGuardByte, sizeof buffer);
        }
        // The one opcode whose value is a pointer gets a real (empty) record.
        unsigned char arrangement[256] = {};
        if (opcode == vst2::effSetSpeakerArrangement)
            value = reinterpret_cast<VstIntPtr>(arrangement);

        const VstIntPtr result = fx_->dispatcher(fx_, opcode, index, value, ptr, opt);

        if (TakesText(opcode)) {
            if (std::memcmp(text.get(), input, inputSize) != 0 || text[inputSize] != '\0')
                Fail("the module changed a text the host sent", opcode);
            return result;
        }
        const TextRule rule = RuleFor(opcode);
        for (std::size_t i = rule.maxBytes; i < sizeof buffer; ++i)
            if (buffer[i] != kGuardByte)
                Fail(rule.maxBytes ? "text written past its bound" : "a call without text wrote into the buffer", opcode);
        if (rule.alwaysTerminated && !std::memchr(buffer, 0, rule.maxBytes))
            Fail("text not terminated within its bound", opcode);
        return result;
    }

    // effGetChunk, copied out of the effect's memory.
    std::vector<std::uint8_t> GetChunk(bool preset)
    {
        void* data = nullptr;
        const VstIntPtr size = fx_->dispatcher(fx_, vst2::effGetChunk, preset ? 1 : 0, 0, &data, 0.0f);
        if (size < 0 || size > (1 << 20) || (size > 0 && !data))
            Fail("getChunk gave no usable chunk", size);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        return std::vector<std::uint8_t>(bytes, bytes + size);
    }

    // effSetChunk on a buffer of exactly the chunk's size, as a host hands
    // over what it read from a file, so the sanitizer sees any read past it.
    VstIntPtr SetChunk(const std::vector<std::uint8_t>& chunk, bool preset, bool sealed = false)
    {
        const std::vector<std::uint8_t> bank = GetChunk(false);
        const std::vector<std::uint8_t> program = GetChunk(true);
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[chunk.size()]);
        if (!chunk.empty())
            std::memcpy(copy.get(), chunk.data(), chunk.size());
        const VstIntPtr answer = fx_->dispatcher(fx_, vst2::effSetChunk, preset ? 1 : 0,
                                                 static_cast<VstIntPtr>(chunk.size()), copy.get(), 0.0f);
        if (answer == 0 && (GetChunk(false) != bank || GetChunk(true) != program))
            Fail("a refused chunk changed the state", static_cast<long long>(chunk.size()));
        if (answer != 0 && !sealed && GetChunk(preset) != chunk)
            Fail("a chunk taken does not read back as it was given", static_cast<long long>(chunk.size()));
        if (answer != 0 && sealed) {
            const std::vector<std::uint8_t> written = GetChunk(preset);
            if (written != chunk && SetChunk(written, preset) != 1)
                Fail("the chunk written for a resealed chunk taken is refused", static_cast<long long>(chunk.size()));
        }
        ReadFiniteness();
        return answer;
    }

    void ReadFiniteness()
    {
        for (VstInt32 i = 0; i < 8; ++i)
            paramFinite_[i] = std::isfinite(fx_->getParameter(fx_, i));
    }

    void SetParameter(VstInt32 index, float value)
    {
        if (static_cast<std::uint32_t>(index) < 8)
            paramFinite_[index] = std::isfinite(value);
        fx_->setParameter(fx_, index, value);
    }

    bool ParametersFinite() const
    {
        for (bool finite : paramFinite_)
            if (!finite)
                return false;
        return true;
    }

    // Runs processReplacing (or the accumulating call) on guarded buffers.
    void Process(Reader& in)
    {
        const int frames = in.u16() % (kMaxFrames + 1);
        const std::uint8_t layout = in.u8();
        const std::uint8_t fill = in.u8();
        const bool replacing = (layout & 0x80) == 0;
        const bool inPlace = layout & 1;
        const bool sharedInput = layout & 2; // a mono host hands the same buffer twice

        const int span = frames + 2 * kGuardFrames;
        std::vector<float> inL(span, kGuardSample), inR(span, kGuardSample);
        std::vector<float> outL(span, kGuardSample), outR(span, kGuardSample);
        float* l = inL.data() + kGuardFrames;
        float* r = sharedInput ? l : inR.data() + kGuardFrames;
        Fill(in, fill, l, r, frames, sharedInput);

        const std::vector<float> sentL(l, l + frames), sentR(r, r + frames);
        float* inputs[2] = {l, r};
        float* outputs[2] = {outL.data() + kGuardFrames, outR.data() + kGuardFrames};
        if (inPlace && !sharedInput) {
            outputs[0] = l;
            outputs[1] = r;
        }
        const std::vector<float> before0(outputs[0], outputs[0] + frames), before1(outputs[1], outputs[1] + frames);
        if (replacing)
            fx_->processReplacing(fx_, inputs, outputs, frames);
        else
            fx_->process(fx_, inputs, outputs, frames);

        CheckGuards(inL, outL, outR, sharedInput ? nullptr : &inR, frames);
        if (!replacing) {
            const std::size_t bytes = frames * sizeof(float);
            if (frames > 0 && (std::memcmp(before0.data(), outputs[0], bytes) != 0 ||
                               std::memcmp(before1.data(), outputs[1], bytes) != 0))
                Fail("the accumulating process call wrote output", frames);
            return;
        }
        if (!ParametersFinite())
            return;
        for (int k = 0; k < frames; ++k) {
            if (std::isfinite(sentL[k]) && !std::isfinite(outputs[0][k]))
                Fail("non-finite left output from a finite input", k);
            if (std::isfinite(sentR[k]) && !std::isfinite(outputs[1][k]))
                Fail("non-finite right output from a finite input", k);
        }
    }

private:
    static void Fill(Reader& in, std::uint8_t fill, float* l, float* r, int frames, bool shared)
    {
        std::uint32_t seed = in.u32() | 1u;
        const auto noise = [&seed]() {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            return static_cast<float>(static_cast<std::int32_t>(seed)) * (1.0f / 2147483648.0f);
        };
        switch (fill % 6) {
        case 0: // silence
            std::fill_n(l, frames, 0.0f);
            std::fill_n(r, frames, 0.0f);
            break;
        case 1: // noise at a fuzzed gain
        {
            const float gain = AnyFloat(in);
            for (int k = 0; k < frames; ++k) {
                l[k] = gain * noise();
                if (!shared)
                    r[k] = gain * noise();
            }
            break;
        }
        case 2: // impulse
            std::fill_n(l, frames, 0.0f);
            std::fill_n(r, frames, 0.0f);
            if (frames > 0)
                l[0] = 1.0f;
            break;
        case 3: // raw bits from the input, repeated
        {
            const std::size_t n = in.remaining() < 256 ? in.remaining() : 256;
            const std::uint8_t* bytes = in.here();
            in.skip(n);
            for (int k = 0; k < frames; ++k) {
                float pair[2] = {0.0f, 0.0f};
                if (n >= 8)
                    std::memcpy(pair, bytes + (static_cast<std::size_t>(k) * 8) % (n - n % 8), 8);
                l[k] = pair[0];
                if (!shared)
                    r[k] = pair[1];
            }
            break;
        }
        case 4: // noise sprinkled with special values
            for (int k = 0; k < frames; ++k) {
                const std::uint32_t pick = seed;
                l[k] = (pick & 7) == 0 ? SpecialValue(static_cast<std::uint8_t>(pick >> 8)) : noise();
                if (!shared)
                    r[k] = (pick & 0x70) == 0 ? SpecialValue(static_cast<std::uint8_t>(pick >> 16)) : noise();
                noise();
            }
            break;
        default: // one constant, whatever its bits
        {
            const float v = AnyFloat(in);
            std::fill_n(l, frames, v);
            std::fill_n(r, frames, v);
            break;
        }
        }
    }

    static void CheckGuards(const std::vector<float>& inL, const std::vector<float>& outL, const std::vector<float>& outR,
                            const std::vector<float>* inR, int frames)
    {
        const auto guarded = [frames](const std::vector<float>& v, const char* what) {
            for (int k = 0; k < kGuardFrames; ++k) {
                if (std::memcmp(&v[k], &kGuardSample, sizeof(float)) != 0 ||
                    std::memcmp(&v[kGuardFrames + frames + k], &kGuardSample, sizeof(float)) != 0)
                    Fail(what, frames);
            }
        };
        guarded(inL, "write outside the left buffer");
        if (inR)
            guarded(*inR, "write outside the right buffer");
        guarded(outL, "write outside the left output");
        guarded(outR, "write outside the right output");
    }

    AEffect* fx_;
    bool paramFinite_[8];
};

// The state every sequence must be able to return to, and its impulse response.
std::vector<float> Settle(Session& s, const std::vector<std::uint8_t>& freshBank)
{
    s.Dispatch(vst2::effSetSampleRate, 0, 0, 44100.0f);
    if (s.SetChunk(freshBank, false) != 1)
        Fail("a fresh instance's bank chunk was refused");
    s.Dispatch(vst2::effMainsChanged, 0, 0, 0.0f);
    s.Dispatch(vst2::effMainsChanged, 0, 1, 0.0f);

    std::vector<float> inL(kIrBlock, 0.0f), inR(kIrBlock, 0.0f), outL(kIrBlock), outR(kIrBlock);
    std::vector<float> response;
    response.reserve(2 * kIrFrames);
    inL[0] = 1.0f;
    AEffect* fx = s.effect();
    for (int done = 0; done < kIrFrames; done += kIrBlock) {
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        fx->processReplacing(fx, inputs, outputs, kIrBlock);
        inL[0] = 0.0f;
        response.insert(response.end(), outL.begin(), outL.end());
        response.insert(response.end(), outR.begin(), outR.end());
    }
    return response;
}

struct Identity {
    VstInt32 magic, numPrograms, numParams, numInputs, numOutputs, flags, uniqueID, version, initialDelay;
};

Identity IdentityOf(const AEffect* fx)
{
    return {fx->magic, fx->numPrograms, fx->numParams, fx->numInputs, fx->numOutputs,
            fx->flags, fx->uniqueID, fx->version, fx->initialDelay};
}

struct Reference {
    std::vector<float> response;
    std::vector<std::uint8_t> bank;
    Identity identity;
};

const Reference& Fresh()
{
    static const Reference reference = [] {
        gVersionAnswer = 1;
        Session s(CorvalenPluginMain(Callback));
        if (!s.effect())
            Fail("no instance for a host that answers the version query");
        s.Dispatch(vst2::effOpen, 0, 0, 0.0f);
        Reference r;
        r.identity = IdentityOf(s.effect());
        r.bank = s.GetChunk(false);
        r.response = Settle(s, r.bank);
        return r;
    }();
    return reference;
}

void Play(Session& s, Reader& in)
{
    // Bounds the work per input so the fuzzer keeps its pace.
    int framesLeft = 4 * kMaxFrames;
    for (int step = 0; step < 256 && !in.empty(); ++step) {
        switch (in.u8() % 10) {
        case 0: { // any opcode, any arguments
            const std::uint8_t pick = in.u8();
            VstInt32 opcode = pick < 0xE0 ? kOpcodes[pick % (sizeof kOpcodes / sizeof kOpcodes[0])]
                                          : static_cast<VstInt32>(in.u32());
            if (opcode == vst2::effClose)
                opcode = vst2::effOpen;
            const VstInt32 index = in.index();
            VstIntPtr value = in.i8();
            if (in.u8() >= 0xC0) {
                const std::uint64_t wide = in.u32();
                value = static_cast<VstIntPtr>(wide << (in.u8() % 33));
            }
            const float opt = AnyFloat(in);
            std::size_t length = 0;
            const char* text = nullptr;
            if (TakesText(opcode)) {
                length = in.u8();
                length = length < in.remaining() ? length : in.remaining();
                text = reinterpret_cast<const char*>(in.here());
                in.skip(length);
            }
            s.Dispatch(opcode, index, value, opt, text, length);
            break;
        }
        case 1: {
            const VstInt32 index = in.index();
            s.SetParameter(index, AnyFloat(in));
            break;
        }
        case 2:
            s.effect()->getParameter(s.effect(), in.index());
            break;
        case 3:
            s.Dispatch(vst2::effSetProgram, 0, in.i8(), 0.0f);
            break;
        case 4: { // rename, long names included, and read back
            std::size_t length = in.u8();
            length = length < in.remaining() ? length : in.remaining();
            s.Dispatch(vst2::effSetProgramName, 0, 0, 0.0f, reinterpret_cast<const char*>(in.here()), length);
            in.skip(length);
            s.Dispatch(vst2::effGetProgramName, 0, 0, 0.0f);
            break;
        }
        case 5: {
            const float rate = SampleRate(in);
            if (in.u8() & 1)
                s.Dispatch(vst2::effSetSampleRate, 0, 0, rate);
            else
                s.Dispatch(vst2::effSetBlockSizeAndSampleRate, 0, static_cast<VstInt32>(in.u32()), rate);
            break;
        }
        case 6:
            s.Dispatch(vst2::effSetBlockSize, 0, static_cast<VstInt32>(in.u32()), 0.0f);
            break;
        case 7:
            s.Dispatch(vst2::effMainsChanged, 0, in.u8() & 1, 0.0f);
            break;
        case 8:
            if (framesLeft > 0) {
                s.Process(in);
                framesLeft -= kMaxFrames / 2;
            }
            break;
        default: { // the parameter texts of one index
            const VstInt32 index = in.index();
            s.Dispatch(vst2::effGetParamName, index, 0, 0.0f);
            s.Dispatch(vst2::effGetParamLabel, index, 0, 0.0f);
            s.Dispatch(vst2::effGetParamDisplay, index, 0, 0.0f);
            break;
        }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Reference& reference = Fresh();
    Reader in(data, size);
    gVersionAnswer = in.u8() % 4 == 3 ? 0 : 1;
    Session s(CorvalenPluginMain(Callback));
    if (gVersionAnswer == 0) {
        if (s.effect())
            Fail("an instance for a host that answered 0 to the version query");
        return 0;
    }
    if (!s.effect())
        Fail("no instance for a host that answers the version query");
    s.Dispatch(vst2::effOpen, 0, 0, 0.0f);

    Play(s, in);

    const Identity now = IdentityOf(s.effect());
    if (std::memcmp(&now, &reference.identity, sizeof now) != 0)
        Fail("the record's identity changed");
    const std::vector<float> response = Settle(s, reference.bank);
    for (std::size_t i = 0; i < response.size(); ++i)
        if (std::memcmp(&response[i], &reference.response[i], sizeof(float)) != 0)
            Fail("lasting damage: the settled impulse response differs from a fresh instance's at sample",
                 static_cast<long long>(i));
    return 0;
}
