/*
 * Converts a gradient between three forms: two maps of stops keyed by location for editing, a
 * fixed-capacity record, and one line of text. Saving runs gradient, toRecord, toString; loading
 * runs fromString, fromRecord. Colour and opacity stops are handled apart throughout, so one kind
 * can fail to parse while the other loads. The text has three parts divided by '|': colour stops,
 * opacity stops and smoothness, and the parsers depend on the exact number order that toString
 * writes.
 */
#include "filter/values/ColorGradient.h"

#include "filter/values/TextNumberReader.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace lustrane {

namespace {
GradientColorStop defaultColorStop() {
    GradientColorStop stop;
    stop.location = 0;
    stop.color = VTColor(VTColor::RGB, 0, 0, 255, 0);
    stop.midpoint = 32768;
    return stop;
}

GradientOpacityStop defaultOpacityStop() { return GradientOpacityStop{0, 65536, 32768}; }
} // namespace

ColorGradient::ColorGradient() {
    m_colorStops[0] = defaultColorStop();
    m_opacityStops[0] = defaultOpacityStop();
}

// Copy construction fills an empty map with its default stop, while the defaulted assignment keeps
// it empty. A gradient emptied by fromRecord therefore gains stops when passed by value, but not
// when assigned.
ColorGradient::ColorGradient(const ColorGradient& other)
    : smoothness(other.smoothness), m_colorStops(other.m_colorStops), m_opacityStops(other.m_opacityStops) {
    // Copies are never empty.
    if (m_opacityStops.empty())
        m_opacityStops[0] = defaultOpacityStop();
    if (m_colorStops.empty())
        m_colorStops[0] = defaultColorStop();
}

void ColorGradient::setColorStop(std::int32_t location, const ColorStopValue& value) {
    // The check runs before operator[], which would insert the stop. With 25 stops present,
    // changing an existing location still works and a new location throws.
    if (m_colorStops.find(location) == m_colorStops.end() && m_colorStops.size() >= kMaxStops)
        throw ColorGradientException();
    m_colorStops[location] = GradientColorStop{location, value.color, value.midpoint};
}

void ColorGradient::setOpacityStop(std::int32_t location, const OpacityStopValue& value) {
    if (m_opacityStops.find(location) == m_opacityStops.end() && m_opacityStops.size() >= kMaxStops)
        throw ColorGradientException();
    m_opacityStops[location] = GradientOpacityStop{location, value.opacity, value.midpoint};
}

// Does nothing when no stop sits at the location. The last stop can be removed too, which leaves
// the map empty.
void ColorGradient::removeColorStop(std::int32_t location) { m_colorStops.erase(location); }

void ColorGradient::removeOpacityStop(std::int32_t location) { m_opacityStops.erase(location); }

void ColorGradient::toRecord(ColorGradientRecord& record) const {
    record.clear();
    std::uint32_t n = 0;
    for (const auto& entry : m_colorStops) {
        // Keeps the write inside the fixed array; the map order makes the record's stops ascend by
        // location.
        if (n == ColorGradientRecord::kCapacity)
            break;
        record.colorStops[n++] = {entry.second.location, entry.second.color, entry.second.midpoint};
    }
    record.colorStopCount = n;
    n = 0;
    for (const auto& entry : m_opacityStops) {
        if (n == ColorGradientRecord::kCapacity)
            break;
        record.opacityStops[n++] = {entry.second.location, entry.second.opacity, entry.second.midpoint};
    }
    record.opacityStopCount = n;
    record.smoothness = smoothness;
}

void ColorGradient::fromRecord(const ColorGradientRecord& record) {
    m_colorStops.clear();
    m_opacityStops.clear();
    // The count is a public field, so it is capped before it bounds the array reads.
    const std::uint32_t colorCount = std::min(record.colorStopCount, ColorGradientRecord::kCapacity);
    for (std::uint32_t i = 0; i < colorCount; ++i) {
        const auto& e = record.colorStops[i];
        // Entries that share a location collapse into one and the later entry wins, so the map can
        // hold fewer stops than the record's count.
        m_colorStops[e.location] = GradientColorStop{e.location, e.color, e.midpoint};
    }
    const std::uint32_t opacityCount = std::min(record.opacityStopCount, ColorGradientRecord::kCapacity);
    for (std::uint32_t i = 0; i < opacityCount; ++i) {
        const auto& e = record.opacityStops[i];
        m_opacityStops[e.location] = GradientOpacityStop{e.location, e.opacity, e.midpoint};
    }
    smoothness = record.smoothness;
}

ColorGradientRecord::ColorGradientRecord() { clear(); }

void ColorGradientRecord::clear() {
    for (auto& e : colorStops)
        e = ColorEntry();
    for (auto& e : opacityStops)
        e = OpacityEntry();
    colorStopCount = 0;
    opacityStopCount = 0;
}

// For a default gradient the text ends in "|OpacityStops: 1 0 32768 65536 |0": one stop with
// location, midpoint and opacity, then the smoothness.
QString ColorGradientRecord::toString() const {
    QString text = QStringLiteral("ColorStops: ") + QString::number(colorStopCount) + QLatin1Char(' ');
    for (std::uint32_t i = 0; i < colorStopCount && i < kCapacity; ++i) {
        const ColorEntry& e = colorStops[i];
        text += QString::number(e.location) + QLatin1Char(' ') + QString::number(e.midpoint) + QLatin1Char(' ') +
                QString::number(e.color.space) + QLatin1Char(' ');
        // Components are written as signed 16-bit numbers, so 40000 appears as -25536.
        for (std::uint16_t c : e.color.components)
            text += QString::number(static_cast<std::int16_t>(c)) + QLatin1Char(' ');
        // A filler number closes every colour stop. parseColorStops reads and drops it, so
        // removing it on one side would shift all the stops that follow.
        text += QStringLiteral("0 ");
    }
    text += QStringLiteral("|OpacityStops: ") + QString::number(opacityStopCount) + QLatin1Char(' ');
    for (std::uint32_t i = 0; i < opacityStopCount && i < kCapacity; ++i) {
        const OpacityEntry& e = opacityStops[i];
        text += QString::number(e.location) + QLatin1Char(' ') + QString::number(e.midpoint) + QLatin1Char(' ') +
                QString::number(e.opacity) + QLatin1Char(' ');
    }
    text += QLatin1Char('|') + QString::number(static_cast<double>(smoothness) / 65536.0, 'g', 6);
    return text;
}

void ColorGradientRecord::fromString(const QString& text) {
    clear();
    const QStringList parts = text.split(QLatin1Char('|'));
    // Text with fewer than three parts gives no stops and keeps the smoothness the record had
    // before the call.
    if (parts.size() < 3)
        return;
    parseColorStops(parts.at(0));
    parseOpacityStops(parts.at(1));

    bool ok = false;
    float value = parts.at(2).trimmed().toFloat(&ok);
    if (!ok || !std::isfinite(value))
        value = 0.0f;
    // Adding 0.5 before the floor rounds to the nearest step: "0.5" gives 32768. The upper bound
    // tested below, 2147483520, is the largest float under 2^31, so whatever reaches the cast fits
    // in 32 bits.
    const float scaled = std::floor(value * 65536.0f + 0.5f);
    // Out-of-range text must not turn into an undefined conversion.
    if (scaled >= 2147483520.0f)
        smoothness = std::numeric_limits<std::int32_t>::max();
    else if (scaled <= -2147483648.0f)
        smoothness = std::numeric_limits<std::int32_t>::min();
    else
        smoothness = static_cast<std::int32_t>(scaled);
}

void ColorGradientRecord::parseColorStops(const QString& part) {
    colorStopCount = 0;
    TextNumberReader reader(part);
    if (reader.nextWord() != QLatin1String("ColorStops:"))
        return;
    const std::uint32_t count = reader.readUInt32();
    // An oversized count rejects the whole part instead of reading the first 25 stops; the count
    // stays 0.
    if (count > kCapacity)
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        ColorEntry& e = colorStops[i];
        e.location = reader.readInt32();
        // The midpoint comes before the colour in the text, although the struct declares it after.
        e.midpoint = reader.readInt32();
        e.color.space = static_cast<std::int16_t>(reader.readUInt16());
        for (std::uint16_t& c : e.color.components)
            c = reader.readUInt16();
        reader.readUInt16();
    }
    // Set after the loop, so the early returns above leave a count of 0.
    colorStopCount = count;
}

// Works like parseColorStops, but a stop is three numbers with no filler at the end.
void ColorGradientRecord::parseOpacityStops(const QString& part) {
    opacityStopCount = 0;
    TextNumberReader reader(part);
    if (reader.nextWord() != QLatin1String("OpacityStops:"))
        return;
    const std::uint32_t count = reader.readUInt32();
    if (count > kCapacity)
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        OpacityEntry& e = opacityStops[i];
        e.location = reader.readInt32();
        e.midpoint = reader.readInt32();
        e.opacity = reader.readInt32();
    }
    opacityStopCount = count;
}

} // namespace lustrane
