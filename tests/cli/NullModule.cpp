// A module file with the VST 2 entry whose entry gives no effect, as a
// module does when it refuses the host.

#include "vst2/AEffect.h"

extern "C" __attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(vst2::HostCallback)
{
    return nullptr;
}
