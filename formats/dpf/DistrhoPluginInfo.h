#pragma once

// What DPF's format wrappers announce before any instance exists. The names,
// parameters and programs themselves come from the core, through the plug-in
// class in CorvalenPlugin.cpp.

#include "core/Identity.h"

#define DISTRHO_PLUGIN_NAME CORVALEN_NAME
#define DISTRHO_PLUGIN_URI CORVALEN_LV2_URI
#define DISTRHO_PLUGIN_CLAP_ID CORVALEN_CLAP_ID

#define DISTRHO_PLUGIN_NUM_INPUTS 2
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2
// The editor (formats/editor): DGL with NanoVG over OpenGL, the same drawing
// on Linux and Windows. The LV2 editor is a module of its own, so the DSP
// module links no display library.
// A Windows build configured without the editor (CORVALEN_WINDOWS_EDITOR
// off) has none.
#if defined(_WIN32) && !defined(CORVALEN_WINDOWS_EDITOR)
#define DISTRHO_PLUGIN_HAS_UI 0
#else
#define DISTRHO_PLUGIN_HAS_UI 1
#endif
#define DISTRHO_UI_USE_NANOVG 1
#define DISTRHO_UI_USER_RESIZABLE 1
#define DISTRHO_UI_DEFAULT_WIDTH 780
#define DISTRHO_UI_DEFAULT_HEIGHT 640
// In VST3, one class for processing, parameters and the editor, as without
// an editor: DPF's separate controller would put two parameters of its own
// before ours and move every parameter id that saved sessions hold. The
// editor does not use the instance it could reach.
#ifdef DISTRHO_PLUGIN_TARGET_VST3
#define DISTRHO_PLUGIN_WANT_DIRECT_ACCESS 1
#endif
#define DISTRHO_PLUGIN_IS_RT_SAFE 1

// The 16 programs, and the whole state as one blob of the core.
#define DISTRHO_PLUGIN_WANT_PROGRAMS 1
#define DISTRHO_PLUGIN_WANT_STATE 1
#define DISTRHO_PLUGIN_WANT_FULL_STATE 1

#define DISTRHO_PLUGIN_LV2_CATEGORY "lv2:ReverbPlugin"
#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Reverb|Stereo"
#define DISTRHO_PLUGIN_CLAP_FEATURES "audio-effect", "reverb", "stereo"
