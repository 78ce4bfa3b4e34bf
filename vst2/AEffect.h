/*
 * Fixes the record and the numbers that a host and an effect exchange across a module boundary.
 * The host calls the function pointers held in the record and passes the record back as the first
 * argument, which is how the callee finds its own object again. Requests without a pointer of
 * their own travel through the dispatcher as opcodes, and what index, value, ptr and opt mean
 * depends on the opcode. The two sides are compiled separately, so the offsets are asserted at
 * compile time.
 */
#pragma once

// The VST 2 binary interface as hosts see it: the effect record, the
// dispatcher and host-callback opcodes, and the flags. Written from the
// published behaviour of hosts and modules; laid out as 32-bit Windows and
// 64-bit Linux hosts read it (8-byte packing, cdecl on 32-bit Windows).

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// With cdecl the caller removes the arguments; a 32-bit build that defaults to another convention
// would otherwise unbalance the stack when the host calls in.
#define VSTCALLBACK __cdecl
#else
#define VSTCALLBACK
#endif

namespace vst2 {

using VstInt32 = std::int32_t;
using VstIntPtr = std::intptr_t;

struct AEffect;

using HostCallback = VstIntPtr(VSTCALLBACK*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
using DispatcherProc = VstIntPtr(VSTCALLBACK*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
using ProcessProc = void(VSTCALLBACK*)(AEffect* effect, float** inputs, float** outputs, VstInt32 sampleFrames);
using ProcessDoubleProc = void(VSTCALLBACK*)(AEffect* effect, double** inputs, double** outputs, VstInt32 sampleFrames);
using SetParameterProc = void(VSTCALLBACK*)(AEffect* effect, VstInt32 index, float parameter);
using GetParameterProc = float(VSTCALLBACK*)(AEffect* effect, VstInt32 index);

constexpr VstInt32 kEffectMagic = 0x56737450; // 'VstP'

#pragma pack(push, 8)
// Field order and widths are the interface, so a field can't be moved, resized or inserted.
// Pointers and VstIntPtr change size with the target, which is why the offsets differ between the
// two assert blocks below.
struct AEffect {
    VstInt32 magic;
    DispatcherProc dispatcher;
    ProcessProc process; // the accumulating call, long deprecated
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;
    VstIntPtr resvd1;
    VstIntPtr resvd2;
    VstInt32 initialDelay;
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;
    void* object; // the AudioEffect behind this record
    void* user;   // the host's
    VstInt32 uniqueID;
    VstInt32 version;
    ProcessProc processReplacing;
    // Stays null unless the effect fills it, since AudioEffect sets only the single-precision
    // calls; effFlagsCanDoubleReplacing is the flag that goes with it.
    ProcessDoubleProc processDoubleReplacing;
    char future[56];
};
#pragma pack(pop)

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(void*) == 4);
static_assert(offsetof(AEffect, dispatcher) == 4);
static_assert(offsetof(AEffect, numPrograms) == 20);
static_assert(offsetof(AEffect, flags) == 36);
static_assert(offsetof(AEffect, resvd1) == 40);
static_assert(offsetof(AEffect, initialDelay) == 48);
static_assert(offsetof(AEffect, ioRatio) == 60);
static_assert(offsetof(AEffect, object) == 64);
static_assert(offsetof(AEffect, uniqueID) == 72);
static_assert(offsetof(AEffect, processReplacing) == 80);
static_assert(offsetof(AEffect, future) == 88);
static_assert(sizeof(AEffect) == 144);
#elif defined(__x86_64__) || defined(_M_X64)
// The 4-byte magic is followed by 4 bytes of padding so that dispatcher starts at 8; four pointers
// then bring numPrograms to 8 + 4 * 8 = 40. The flags end at 60, and resvd1 is again padded up to
// 64.
static_assert(sizeof(void*) == 8);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, future) == 136);
static_assert(sizeof(AEffect) == 192);
#endif

// Flags of AEffect::flags.
enum : VstInt32 {
    // Single bits, joined with |: an effect with replacing processing and chunks carries 16 + 32 =
    // 48.
    effFlagsHasEditor = 1 << 0,
    effFlagsCanMono = 1 << 3,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Host to effect, through AEffect::dispatcher.
enum : VstInt32 {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    // For both chunk opcodes a nonzero index picks the current program and zero the bank. Here ptr
    // is a void** that receives the data's address and the result is its size; effSetChunk takes
    // the data in ptr and its size in value.
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42,
    effSetBlockSizeAndSampleRate = 43,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effGetParameterProperties = 56,
    effGetVstVersion = 58,
    effStartProcess = 71,
    effStopProcess = 72,
};

// Effect to host, through the host callback.
enum : VstInt32 {
    // Numbered apart from the effect opcodes: 2 is audioMasterCurrentId here, but effSetProgram in
    // the other direction.
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterGetTime = 7,
    audioMasterIOChanged = 13,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

enum : VstInt32 {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
};

// Text limits of the host's buffers, terminator not counted.
constexpr int kVstMaxParamStrLen = 8;
constexpr int kVstMaxProgNameLen = 24;
constexpr int kVstMaxEffectNameLen = 32;
constexpr int kVstMaxVendorStrLen = 64;
constexpr int kVstMaxProductStrLen = 64;

} // namespace vst2
