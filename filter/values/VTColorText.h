#pragma once

#include "filter/values/VTColor.h"

#include <QString>

namespace lustrane {

// The text form of a colour and the range repair that goes with it. Components are
// kept as 16-bit patterns and read as signed values ("RGB: 300 -5 20 " survives a round
// trip; clamping gives 255 0 20).

// "RGB: 0 255 255 ": the space's prefix (none for an unknown code), then each used
// component as a signed decimal followed by one blank.
QString colorToString(const VTColor& color);

// Reads a colour text into color. An empty text or a first word other than "RGB:",
// "HSB:", "CMYK:", "Lab:" or "Gray:" leaves it unchanged; a missing or unreadable number
// stores 0 there and in every later component; a number beyond -32768..32767 is held at
// the nearer end; components beyond the count stay.
void colorFromString(VTColor& color, const QString& text);

// The space's ranges (hue 0..359, all else 0..255); unused components become 0; an
// unknown space resets to the default light grey.
void clampColorToSpace(VTColor& color);

// Component k as the signed value it holds.
inline int colorComponent(const VTColor& color, int k) {
    return static_cast<std::int16_t>(color.components[k]);
}

} // namespace lustrane
