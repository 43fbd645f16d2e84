#pragma once

#include "filter/values/VTColor.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <map>

namespace lustrane {

// Locations, midpoints, opacities and smoothness are 16.16 fixed point:
// 65536 is 1.0.
struct GradientColorStop {
    std::int32_t location = 0;
    VTColor color;
    std::int32_t midpoint = 32768;
};

struct GradientOpacityStop {
    std::int32_t location = 0;
    std::int32_t opacity = 65536;
    std::int32_t midpoint = 32768;
};

struct ColorStopValue {
    VTColor color;
    std::int32_t midpoint = 32768;
};

struct OpacityStopValue {
    std::int32_t opacity = 65536;
    std::int32_t midpoint = 32768;
};

class ColorGradientRecord;

// The editable gradient: colour stops and opacity stops by location.
class ColorGradient {
public:
    static constexpr int kMaxStops = 25;

    class ColorGradientException : public std::exception {
    public:
        const char* what() const noexcept override { return "too many gradient stops"; }
    };

    ColorGradient();
    ColorGradient(const ColorGradient& other);
    ColorGradient& operator=(const ColorGradient& other) = default;
    ~ColorGradient() = default;

    // Replaces a stop at the location; throws ColorGradientException (and
    // leaves the gradient unchanged) when a 26th stop would be added.
    void setColorStop(std::int32_t location, const ColorStopValue& value);
    void setOpacityStop(std::int32_t location, const OpacityStopValue& value);
    void removeColorStop(std::int32_t location);
    void removeOpacityStop(std::int32_t location);

    void toRecord(ColorGradientRecord& record) const;
    // Adds no default stops: a record without stops gives an empty gradient.
    void fromRecord(const ColorGradientRecord& record);

    const std::map<std::int32_t, GradientColorStop>& colorStops() const { return m_colorStops; }
    const std::map<std::int32_t, GradientOpacityStop>& opacityStops() const { return m_opacityStops; }

    std::int32_t smoothness = 0; // set directly by the gradient editor

private:
    std::map<std::int32_t, GradientColorStop> m_colorStops;
    std::map<std::int32_t, GradientOpacityStop> m_opacityStops;
};

// Fixed-capacity form of a gradient with its one-line text, the value stored
// in parameter maps and presets.
class ColorGradientRecord {
public:
    static constexpr std::uint32_t kCapacity = 25;

    struct ColorEntry {
        std::int32_t location = 0;
        VTColor color{0, 0, 0, 0, 0};
        std::int32_t midpoint = 0;
    };
    struct OpacityEntry {
        std::int32_t location = 0;
        std::int32_t opacity = 0;
        std::int32_t midpoint = 0;
    };

    ColorGradientRecord();

    // Zeroes the stops and counts; the smoothness stays.
    void clear();

    QString toString() const;
    // Never fails: bad parts leave that kind of stop empty, bad numbers read as 0.
    void fromString(const QString& text);
    void parseColorStops(const QString& part);
    void parseOpacityStops(const QString& part);

    ColorEntry colorStops[kCapacity];
    std::uint32_t colorStopCount = 0;
    OpacityEntry opacityStops[kCapacity];
    std::uint32_t opacityStopCount = 0;
    std::int32_t smoothness = 0;
};

} // namespace lustrane
