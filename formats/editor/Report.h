#pragma once

// What the editor shows, as text lines on standard error, when the
// environment sets CORVALEN_EDITOR_REPORT: the figures of the decay it
// draws, the preset a click chose, what the presets' menu shows. Test harnesses read them, since a
// picture's numbers cannot be read back from its pixels; without the
// variable the editor prints nothing.

namespace corvalen::editor {

struct DecayResult;
class PresetList;
class PresetMenu;

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "decay T30 3.53 s EDT 8.18 s C80 4.6 dB rate 44100 in 0.058 s; T30 by
// band 125:3.74 ...", the figures as the panel shows them.
void ReportDecay(const DecayResult& result);
// "menu open Room; groups from 0: Room|Chamber|...; presets from 0: Vocal
// Booth|...", the rows the menu shows, or "menu closed".
void ReportPresetMenu(const PresetMenu& menu, const PresetList& presets);

} // namespace corvalen::editor
