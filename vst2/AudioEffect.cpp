/*
 * Turns calls on the C record into virtual calls on the C++ object behind it. The constructor
 * fills the record with thunks and a pointer to the object; each thunk follows that pointer back,
 * so overrides in derived classes are reached without the host knowing the type. The record is a
 * member of the object and both go away together at effClose, after which the host must not touch
 * the record.
 */
#include "vst2/AudioEffect.h"

namespace vst2 {

namespace {

AudioEffect* self(AEffect* effect)
{
    // The static_cast from void* adjusts nothing, so the stored pointer has to be an AudioEffect*,
    // as the constructor's this is, and not one of a derived type.
    return static_cast<AudioEffect*>(effect->object);
}

// An exception must not unwind into a host's C frames: what throws in here
// gets the neutral answer instead.
VstIntPtr VSTCALLBACK dispatchThunk(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    try {
        return self(effect)->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

// The audio and parameter paths neither allocate nor throw; noexcept keeps it
// so without a handler on every call.
void VSTCALLBACK processThunk(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) noexcept
{
    // An exception that still escapes an override ends the process through std::terminate instead
    // of reaching the host.
    self(effect)->process(inputs, outputs, frames);
}

void VSTCALLBACK processReplacingThunk(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) noexcept
{
    self(effect)->processReplacing(inputs, outputs, frames);
}

void VSTCALLBACK setParameterThunk(AEffect* effect, VstInt32 index, float value) noexcept
{
    self(effect)->setParameter(index, value);
}

float VSTCALLBACK getParameterThunk(AEffect* effect, VstInt32 index) noexcept
{
    return self(effect)->getParameter(index);
}

} // namespace

AudioEffect::AudioEffect(HostCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster)
{
    // Fields not set here start as zero or null through cEffect's initializer, among them the
    // flags and processDoubleReplacing.
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchThunk;
    cEffect.process = processThunk;
    cEffect.setParameter = setParameterThunk;
    cEffect.getParameter = getParameterThunk;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.uniqueID = 0x4e6f4566; // 'NoEf', until the effect sets its own
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingThunk;
}

void AudioEffect::setFlag(VstInt32 flag, bool state)
{
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        // The object must have been made with new. Its record is freed too, so nothing after this
        // line may read a member.
        delete this;
        return 0;
    case effSetProgram:
        setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        setProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetProgramName:
        getProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetParamLabel:
        getParameterLabel(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamDisplay:
        getParameterDisplay(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamName:
        getParameterName(index, static_cast<char*>(ptr));
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effGetChunk:
        return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
        // Checked before the narrowing cast: with 64-bit values, a size of 0x100000005 would
        // otherwise arrive as 5. A size of zero passes and is left to setChunk.
        if (!ptr || value < 0 || value > 0x7fffffff)
            return 0;
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    default:
        return 0;
    }
}

} // namespace vst2
