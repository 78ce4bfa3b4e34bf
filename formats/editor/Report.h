#pragma once

// What the editor shows, as text lines on standard error, when the
// environment sets CORVALEN_EDITOR_REPORT: the figures of the decay it
// draws, the preset a click chose. Test harnesses read them, since a
// picture's numbers cannot be read back from its pixels; without the
// variable the editor prints nothing.

namespace corvalen::editor {

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace corvalen::editor
