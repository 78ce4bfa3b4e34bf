#include "formats/vst2/PluginEntry.h"

#include "formats/vst2/ACorvalen.h"

namespace {

vst2::AEffect* StartInstance(vst2::HostCallback audioMaster, corvalen::Voices voices)
{
    if (!audioMaster || audioMaster(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    vst2::AudioEffect* effect = createEffectInstance(audioMaster, voices);
    return effect ? effect->getAeffect() : nullptr;
}

} // namespace

vst2::AudioEffect* createEffectInstance(vst2::HostCallback audioMaster, corvalen::Voices voices)
{
    // Running out of memory while the engine is built must reach the host as
    // null: an exception would unwind into the host's frames.
    try {
        return new corvalen::ACorvalen(audioMaster, voices);
    } catch (...) {
        return nullptr;
    }
}

vst2::AEffect* VSTCALLBACK CorvalenPluginMain(vst2::HostCallback audioMaster)
{
    return StartInstance(audioMaster, corvalen::Voices::kDesign);
}

vst2::AEffect* VSTCALLBACK CorvalenPluginMainWithDense(vst2::HostCallback audioMaster)
{
    return StartInstance(audioMaster, corvalen::Voices::kDesignAndDense);
}

corvalen::PluginCore& BuiltInCore(vst2::AEffect& record)
{
    return static_cast<corvalen::ACorvalen*>(static_cast<vst2::AudioEffect*>(record.object))->core;
}
