#pragma once

// The state a host hands back, checked whole before DPF applies any of it.
//
// DPF's VST3 and CLAP wrappers keep the state as one text: the program
// ("__dpf_program__" and its number), the state keys between
// "__dpf_state_begin__" and "__dpf_state_end__", the parameters by symbol
// between "__dpf_parameters_begin__" and "__dpf_parameters_end__", each
// string ended by a zero byte, and 0xFE after the last. They apply each
// item as they read it, the program first, so a damaged text would leave
// a program or some values behind before its blob is refused. The format
// entries check the text here first and let DPF read only a text it takes
// whole. DPF's LV2 wrapper applies each key as it retrieves it; its entry
// checks the values here too.

#include "core/StateBlob.h"
#include "engine/Settings.h"

#include <cstddef>
#include <cstdint>

namespace corvalen::dpf {

inline constexpr const char* kStateKey = "state";
// The editor's choice of a factory preset, by name (CorvalenPlugin.cpp):
// a command that always reads back empty.
inline constexpr const char* kPresetKey = "preset";

// The mix lock (PluginCore::KeepMix), a key of its own beside the blob so
// that the blob's bytes are the same with the lock on or off: "1" or "0",
// as it reads back. A state saved before the lock has no such key, and the
// instance keeps its lock, off in a new one.
inline constexpr const char* kKeepMixKey = "keep_mix";
// Whether a value of the keep_mix key is one this plug-in writes, and the
// lock it sets: the plug-in's reading, and the editor's of what DPF hands it.
inline bool ReadKeepMix(const char* value, std::size_t length, bool& on)
{
    if (!value || length != 1 || (value[0] != '0' && value[0] != '1'))
        return false;
    on = value[0] == '1';
    return true;
}

// The longest state a host may hand back, read no further: the largest this
// plug-in writes (a bank blob of an older build in base64, 1372 characters,
// with the program, the keys and nine parameter texts, under 2 KiB), twice.
inline constexpr std::size_t kMaxStateText = 4096;

// The blob a value of the state key holds: base64, with the blanks and line
// breaks DPF's decoder skips, at most one blob of kMaxStateSize bytes. False
// for anything else.
bool DecodeStateValue(const char* value, std::size_t length, std::uint8_t blob[kMaxStateSize], std::size_t& size);

// Whether a value of the state key holds a blob the core takes, and the
// settings it puts in force.
bool CheckStateValue(const char* value, std::size_t length, Settings& live);

// The length of DPF's state text up to and including its end mark when the
// text is one DPF's wrappers apply whole: the program in range, the state
// key once with a blob the core takes, the preset key at most once and
// empty, the keep_mix key at most once with a value it writes, no other
// key, and each parameter at most once, as text in which the blob's value
// reads back (what DPF writes), so that applying it after the blob changes
// nothing. 0 for anything else. What follows the end mark
// DPF never reads.
std::size_t CheckStateText(const char* text, std::size_t size);

} // namespace corvalen::dpf
