#pragma once

#include "vst2/AEffect.h"

namespace vst2 {
class AudioEffect;
}
namespace corvalen {
class PluginCore;
enum class Voices;
}

// A new instance for the host, its engine carrying `voices`, or null when it
// cannot be built; no exception leaves this function.
vst2::AudioEffect* createEffectInstance(vst2::HostCallback audioMaster, corvalen::Voices voices);

// What the module's "main" does, for programs that link the plug-in in:
// null for a host that answers 0 to the version query or when no instance
// can be built, the new instance's record otherwise. Its engine has the
// design's voice alone, as the module offers no more.
vst2::AEffect* VSTCALLBACK CorvalenPluginMain(vst2::HostCallback audioMaster);
// The same, with the dense voice built up front too, for programs that
// turn it on through BuiltInCore.
vst2::AEffect* VSTCALLBACK CorvalenPluginMainWithDense(vst2::HostCallback audioMaster);

// For programs that link the plug-in in: the core behind a record that
// either entry made, for what the VST 2 interface does not offer (small
// rooms, the mix controls, the dense voice where it was built).
corvalen::PluginCore& BuiltInCore(vst2::AEffect& record);
