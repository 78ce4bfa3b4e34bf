/*
 * Answers the 2.x opcodes ahead of the base class and hands it whatever has no case here. The
 * thunk's call is virtual, so this switch runs before the base one, and bool answers reach the
 * host as 1 or 0.
 */
#include "vst2/AudioEffectX.h"

namespace vst2 {

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effSetBlockSizeAndSampleRate:
        setBlockSize(static_cast<VstInt32>(value));
        setSampleRate(opt);
        return 0;
    case effGetEffectName:
        return getEffectName(text);
    case effGetVendorString:
        return getVendorString(text);
    case effGetProductString:
        return getProductString(text);
    case effGetVendorVersion:
        return getVendorVersion();
    case effGetPlugCategory:
        return getPlugCategory();
    case effCanDo:
        return canDo(text);
    case effGetVstVersion:
        return getVstVersion();
    case effGetTailSize:
        return getTailSize();
    case effCanBeAutomated:
        return canParameterBeAutomated(index);
    case effGetProgramNameIndexed:
        // The category comes in value and the program in index, so the two swap places in the
        // call: index 5 with value 0 asks for program 5 of category 0.
        return getProgramNameIndexed(static_cast<VstInt32>(value), index, text);
    case effSetBypass:
        return setBypass(value != 0);
    default:
        // Parameter and pin properties, editor calls and the rest:
        // 0 tells the host the feature is not there.
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

} // namespace vst2
