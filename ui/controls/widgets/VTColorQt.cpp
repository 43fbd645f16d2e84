/*
 * Converts colour records to 8-bit RGB and Qt colours, and checks colour text before reading it.
 * The display conversions all go through toRgbBytes; readColorText validates the whole text and
 * only then passes it to colorFromString.
 */
#include "ui/controls/widgets/VTColorQt.h"

#include "filter/values/ColorConversion.h"
#include "filter/values/VTColorText.h"

#include <QStringList>
#include <QVariant>

namespace lustrane {

void toRgbBytes(const VTColor& color, uchar* rgb) {
    std::uint16_t out[4] = {color.components[0], color.components[1], color.components[2],
                            color.components[3]};
    // out starts as the source components; each result is cut to its low byte rather than clamped,
    // so 256 would give 0.
    convertColor(color.space, color.components, VTColor::RGB, out);
    for (int i = 0; i < 3; ++i)
        rgb[i] = uchar(out[i] & 0xff);
}

void getRgb(const VTColor& color, uchar& r, uchar& g, uchar& b) {
    uchar rgb[3];
    toRgbBytes(color, rgb);
    r = rgb[0];
    g = rgb[1];
    b = rgb[2];
}

QColor toQColor(const VTColor& color) {
    uchar rgb[3];
    toRgbBytes(color, rgb);
    return QColor(rgb[0], rgb[1], rgb[2], 255);
}

QColor opaqueQColor(const VTColor& color) {
    return toQColor(color);
}

bool readColorText(const QVariant& value, VTColor& out) {
    // Reset first, so every false return leaves a default colour in out.
    out = VTColor();
    if (value.userType() != QMetaType::QString && value.userType() != QMetaType::QByteArray)
        return false;
    const QString text = value.toString();
    const QStringList words = text.split(QRegExp(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // The index found here is used as a VTColor space value, so the order must match that enum.
    static const char* const prefixes[] = {"RGB:", "HSB:", "CMYK:", "Lab:", "Gray:"};
    int space = -1;
    for (int s = 0; s < 5 && !words.isEmpty(); ++s)
        if (words.first() == QLatin1String(prefixes[s]))
            space = s;
    if (space < 0)
        return false;
    const int count = space == VTColor::CMYK ? 4 : space == VTColor::Gray ? 1 : 3;
    if (words.size() != count + 1)
        return false;
    for (int k = 1; k <= count; ++k) {
        bool ok = false;
        words[k].toInt(&ok);
        if (!ok)
            return false;
    }
    colorFromString(out, text);
    return true;
}

} // namespace lustrane
