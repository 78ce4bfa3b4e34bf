#include "formats/vst2/PluginEntry.h"

#include "formats/vst2/ACorvalen.h"

vst2::AudioEffect* createEffectInstance(vst2::HostCallback audioMaster)
{
    // Running out of memory while the engine is built must reach the host as
    // null: an exception would unwind into the host's frames.
    try {
        return new corvalen::ACorvalen(audioMaster);
    } catch (...) {
        return nullptr;
    }
}

vst2::AEffect* VSTCALLBACK CorvalenPluginMain(vst2::HostCallback audioMaster)
{
    if (!audioMaster || audioMaster(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    vst2::AudioEffect* effect = createEffectInstance(audioMaster);
    return effect ? effect->getAeffect() : nullptr;
}

corvalen::PluginCore& BuiltInCore(vst2::AEffect& record)
{
    return static_cast<corvalen::ACorvalen*>(static_cast<vst2::AudioEffect*>(record.object))->core;
}
