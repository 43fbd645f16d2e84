#pragma once

#include "filter/values/VTColor.h"

#include <QColor>
#include <QRgb>

namespace lustrane {

// The colour record's display conversions, here where Qt Gui may be used: each converts
// to RGB through the host (one hook call) and keeps the low 8 bits of each component.
QColor toQColor(const VTColor& color);
void toRgbBytes(const VTColor& color, uchar* rgb);
void getRgb(const VTColor& color, uchar& r, uchar& g, uchar& b);
inline VTColor fromQColor(const QColor& color) {
    return VTColor::fromQColor(color);
}
// The plain opaque RGB colour the colour control draws with.
QColor opaqueQColor(const VTColor& color);

// A strict reading of a pushed colour text: a space word and every component a number.
// False for anything else (the record's own reader is lenient and never fails).
bool readColorText(const QVariant& value, VTColor& out);

} // namespace lustrane
