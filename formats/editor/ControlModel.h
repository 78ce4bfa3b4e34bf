#pragma once

// What the editor knows of a parameter, read from the core's table like
// everything a host sees: its travel, its value text, program 0's value.
// A control's travel is the normalized value the VST 2 module and the bank
// hold, so a drag covers the range as the design spreads it (Size and Time
// on v², finer where small rooms and short times are), and the editor sends
// the host the value in its units, as the host shows it.

#include <cstddef>
#include <optional>
#include <string>

namespace corvalen::editor {

// Where a shown value sits on the control, 0 to 1.
float PositionOf(int index, float shown);
// The shown value at a place on the control (clamped to 0..1 first), as
// the plug-in tells the host it reads.
float ShownAt(int index, float position);
// Program 0's value, in the unit: what a double-click goes back to.
float DefaultShown(int index);
// An on/off parameter, which a click turns over.
bool IsSwitch(int index);

// The value as a musician reads it: "75.0 m", "3.70 s", "30 %", "-9.0 dB",
// "off" for a level at the floor, "on"/"off" for a switch.
void FormatValue(int index, float shown, char* text, std::size_t size);

// A value typed in: a number, its unit after it or not ("2.5", "2.5 s",
// "-12dB"), "off" for a level at the floor or a switch, "on" for a switch.
// Clamped to the range, and taken to the nearest value the control can
// hold, as a drag there would set it; nothing for text that is no value.
std::optional<float> TypedShown(int index, const std::string& text);
// The text a field for typing opens with: the value as it stands, without
// its unit ("3.70", "-9.0", "off").
std::string TypingStart(int index, float shown);

// A drag: the travel moves by the pointer's way across the control's width,
// a tenth as far with Shift held.
float DraggedPosition(float startPosition, double movedPixels, double widthPixels, bool fine);
// One wheel step: a hundredth of the travel, a thousandth with Shift.
float WheelPosition(float position, double steps, bool fine);

} // namespace corvalen::editor
