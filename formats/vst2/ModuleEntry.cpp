// The module's exported entry. Linux hosts look for "VSTPluginMain" or "main";
// on Windows the .def files export this same function as "main", and the
// 64-bit one under its own name too.

#include "formats/vst2/PluginEntry.h"

#ifdef _WIN32
#include <windows.h>
#define CORVALEN_EXPORT
#else
#define CORVALEN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

CORVALEN_EXPORT vst2::AEffect* VSTCALLBACK VSTPluginMain(vst2::HostCallback audioMaster)
{
    return CorvalenPluginMain(audioMaster);
}

#ifdef _WIN32
// Nothing reads it; kept so the handle is at hand for whatever needs the
// module's own file.
HINSTANCE hInstance = nullptr;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID)
{
    hInstance = instance;
    return TRUE;
}
#else
// C++ reserves the name main for the program's own, so the symbol gets its
// name from the assembler.
CORVALEN_EXPORT vst2::AEffect* MainEntry(vst2::HostCallback audioMaster) __asm__("main");

vst2::AEffect* MainEntry(vst2::HostCallback audioMaster)
{
    return CorvalenPluginMain(audioMaster);
}
#endif
}
