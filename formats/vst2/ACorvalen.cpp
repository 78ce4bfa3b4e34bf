#include "formats/vst2/ACorvalen.h"

#include "formats/vst2/BoundedText.h"

namespace corvalen {
namespace {

// The core's program titles and displays go into the host's buffers as they
// are, so they must fit VST 2's bounds (the terminator included).
static_assert(kMaxProgramName <= vst2::kVstMaxProgNameLen);
static_assert(kDisplaySize <= vst2::kVstMaxParamStrLen + 1);

StateScope ChunkScope(bool isPreset)
{
    return isPreset ? StateScope::kProgram : StateScope::kBank;
}

} // namespace

ACorvalen::ACorvalen(vst2::HostCallback audioMaster, Voices voices)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParameters),
      core(PluginCore::kDefaultRate, Motion::kExact, PluginCore::Programs::kDesignedBank, voices)
{
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(kUniqueID);
    canProcessReplacing(true);
    canMono(true);
    // The parameters alone do not give the sound back (the tap gains keep
    // the decay of the last room change), nor the bank: hosts save the chunk.
    programsAreChunks(true);
}

void ACorvalen::resume()
{
    core.SetHostRate(getSampleRate());
    // Switching the effect on starts from silence, not from an old tail.
    core.Reset();
    AudioEffectX::resume();
}

void ACorvalen::processReplacing(float** inputs, float** outputs, vst2::VstInt32 sampleFrames)
{
    core.Process(inputs[0], inputs[1], outputs[0], outputs[1], sampleFrames);
}

// The VST 2 module offers the reverb's eight parameters and no more: small
// rooms, the core's ninth, is out of range here like any other index.
void ACorvalen::setParameter(vst2::VstInt32 index, float value)
{
    if (IsParameter(index))
        core.SetParameter(index, value);
}

float ACorvalen::getParameter(vst2::VstInt32 index)
{
    return IsParameter(index) ? core.GetParameter(index) : 0.0f;
}

void ACorvalen::getParameterName(vst2::VstInt32 index, char* text)
{
    CopyBounded(text, ParameterName(index), vst2::kVstMaxParamStrLen);
}

void ACorvalen::getParameterLabel(vst2::VstInt32 index, char* text)
{
    CopyBounded(text, ParameterLabel(index), vst2::kVstMaxParamStrLen);
}

void ACorvalen::getParameterDisplay(vst2::VstInt32 index, char* text)
{
    core.GetParameterDisplay(IsParameter(index) ? index : -1, text);
}

void ACorvalen::setProgram(vst2::VstInt32 program)
{
    core.SetProgram(program);
}

vst2::VstInt32 ACorvalen::getProgram()
{
    return core.GetProgram();
}

void ACorvalen::setProgramName(char* name)
{
    core.SetProgramName(name);
}

void ACorvalen::getProgramName(char* name)
{
    core.GetProgramTitle(core.GetProgram(), name);
}

bool ACorvalen::getProgramNameIndexed(vst2::VstInt32, vst2::VstInt32 index, char* text)
{
    return core.GetProgramTitle(index, text);
}

vst2::VstInt32 ACorvalen::getChunk(void** data, bool isPreset)
{
    const std::size_t size = core.SaveState(ChunkScope(isPreset), chunk_);
    *data = chunk_;
    return static_cast<vst2::VstInt32>(size);
}

vst2::VstInt32 ACorvalen::setChunk(void* data, vst2::VstInt32 byteSize, bool isPreset)
{
    if (byteSize < 0)
        return 0;
    return core.LoadState(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(byteSize), ChunkScope(isPreset)) ? 1 : 0;
}

bool ACorvalen::getEffectName(char* name)
{
    CopyBounded(name, CORVALEN_VST2_NAME, vst2::kVstMaxEffectNameLen);
    return true;
}

bool ACorvalen::getProductString(char* text)
{
    CopyBounded(text, CORVALEN_VST2_PRODUCT, vst2::kVstMaxProductStrLen);
    return true;
}

bool ACorvalen::getVendorString(char* text)
{
    CopyBounded(text, CORVALEN_VENDOR, vst2::kVstMaxVendorStrLen);
    return true;
}

} // namespace corvalen
