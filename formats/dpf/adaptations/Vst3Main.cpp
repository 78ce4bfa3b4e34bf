// DPF's plug-in main for VST3 (distrho/DistrhoPluginMain.cpp with the VST3
// target), over the copy of DPF's VST3 wrapper that Vst3ProgramChange.cmake
// makes: the differences are how a program change reaches the host, and a
// state checked whole before DPF applies it.
#include "src/DistrhoPlugin.cpp"
#include "formats/dpf/adaptations/Vst3State.h"
#include "DpfVst3.cpp" // the copy of src/DistrhoPluginVST3.cpp, in the build tree
// The program's values go out with the processor's parameter changes, which
// reach the host only where controller and processor are one instance.
static_assert(!DPF_VST3_USES_SEPARATE_CONTROLLER, "a separate VST3 controller would keep a program's values from the host");
#define DISTRHO_IS_STANDALONE 0
#include "src/DistrhoUtils.cpp"
