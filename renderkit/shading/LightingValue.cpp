/*
 * Converts a light's settings between a line of text and a record of numbers, and copies that
 * record to floats for the light source. Writing and parsing share one field order (direction,
 * inclination, brightness, highlight size, colour), so both must change together. Parsing relies
 * on a reader that keeps its position, so its calls must follow that order too. Percentages are
 * clamped on parsing, in their setters and again on conversion to float; angles pass through as
 * given.
 */
#include "renderkit/shading/LightingValue.h"

#include "filter/values/VTColor.h"
#include "filter/values/VTColorPixels.h"
#include "filter/values/VTColorText.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

double clampPercent(double v) {
    return std::min(std::max(v, 0.0), 100.0);
}

// Reads blank-separated real numbers like a text stream: once one cannot be read, it and
// every later one read 0 and the position stays where reading failed.
class RealReader {
public:
    explicit RealReader(const QString& text) : m_text(text) {}
    // The whole token must be a number, so "80%" fails, as does the end of the text, where the
    // token is empty.
    double next() {
        if (m_failed)
            return 0.0;
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        int end = m_pos;
        while (end < m_text.size() && !m_text[end].isSpace())
            ++end;
        bool ok = false;
        const double v = m_text.mid(m_pos, end - m_pos).toDouble(&ok);
        // m_pos still marks the start of the bad token, so restOfLine begins there: in "135 45
        // RGB: 1 2 3" the third read fails at "RGB:", both percentages become 0 and the colour
        // text stays whole.
        if (!ok) {
            m_failed = true;
            return 0.0;
        }
        m_pos = end;
        return v;
    }
    QString restOfLine() const {
        int end = m_text.indexOf(QLatin1Char('\n'), m_pos);
        if (end < 0)
            end = m_text.size();
        return m_text.mid(m_pos, end - m_pos).trimmed();
    }

private:
    // Not a copy: the string must outlive the reader.
    const QString& m_text;
    int m_pos = 0;
    bool m_failed = false;
};

} // namespace

LightingValue::LightingValue(const QString& text) {
    setDefaults();
    fromString(text);
}

void LightingValue::setDefaults() {
    brightness = 80.0;
    highlightSize = 50.0;
    direction = 135.0;
    inclination = 45.0;
    color.setColorSamples(255.0);
}

QString LightingValue::whiteLightText(double direction, double inclination, double brightness,
                                      double highlightSize) {
    LightingValue light;
    light.setDefaults();
    light.direction = direction;
    light.inclination = inclination;
    light.setBrightness(brightness);
    light.setHighlightSize(highlightSize);
    return light.toString();
}

QString LightingValue::toString() const {
    VTColor c;
    c.space = color.format.mode;
    c.components[3] = 0;
    const double* s = color.colorSamples();
    // Rounds to the nearest whole sample, 127.5 to 128, so fractions are lost in the text.
    for (int k = 0; k < 3; ++k)
        c.components[k] = static_cast<std::uint16_t>(static_cast<int>(std::floor(s[k] + 0.5)));
    return QString::number(direction, 'f', 6) + QLatin1Char(' ') + QString::number(inclination, 'f', 6) +
           QLatin1Char(' ') + QString::number(brightness, 'f', 6) + QLatin1Char(' ') +
           QString::number(highlightSize, 'f', 6) + QLatin1Char(' ') + colorToString(c);
}

void LightingValue::fromString(const QString& text) {
    RealReader reader(text);
    direction = reader.next();
    inclination = reader.next();
    brightness = clampPercent(reader.next());
    highlightSize = clampPercent(reader.next());
    VTColor c;
    colorFromString(c, reader.restOfLine());
    // Shares the format of color, so the loop's bound fits both pixels.
    Pixel<double> converted(color.format);
    fillPixelRawDouble(c, converted);
    for (int k = 0; k < color.format.colourChannels; ++k)
        color.colorSamples()[k] = converted.colorSamples()[k];
}

// Returns the value stored, not the one passed: 120 gives 100.
double LightingValue::setBrightness(double value) {
    brightness = clampPercent(value);
    return brightness;
}

double LightingValue::setHighlightSize(double value) {
    highlightSize = clampPercent(value);
    return highlightSize;
}

// Copies only the leading channels both formats have; further samples of color keep their values.
void LightingValue::setColor(const Pixel<double>& value) {
    const int n = std::min(color.format.colourChannels, value.format.colourChannels);
    for (int k = 0; k < n; ++k)
        color.colorSamples()[k] = value.colorSamples()[k];
}

LightingValueFloat makeLighting(const LightingValue& value) {
    LightingValueFloat f;
    // The fields are public and can be set past the clamping setters, so the limits are applied
    // again here.
    f.brightness = static_cast<float>(clampPercent(value.brightness));
    f.highlightSize = static_cast<float>(clampPercent(value.highlightSize));
    f.direction = static_cast<float>(value.direction);
    f.inclination = static_cast<float>(value.inclination);
    for (int k = 0; k < f.color.format.colourChannels; ++k)
        f.color.colorSamples()[k] = static_cast<float>(value.color.colorSamples()[k]);
    return f;
}

} // namespace lustrane
