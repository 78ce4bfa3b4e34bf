#pragma once

#include "vst2/AEffect.h"

namespace vst2 {
class AudioEffect;
}
namespace corvalen {
class PluginCore;
}

// A new instance for the host, or null when it cannot be built; no exception
// leaves this function.
vst2::AudioEffect* createEffectInstance(vst2::HostCallback audioMaster);

// What the module's "main" does, for programs that link the plug-in in:
// null for a host that answers 0 to the version query or when no instance
// can be built, the new instance's record otherwise.
vst2::AEffect* VSTCALLBACK CorvalenPluginMain(vst2::HostCallback audioMaster);

// For programs that link the plug-in in: the core behind a record that
// CorvalenPluginMain made, for what the VST 2 interface does not offer
// (small rooms).
corvalen::PluginCore& BuiltInCore(vst2::AEffect& record);
