/*
 * Turns plain numbers into the text that effect parameters hold, so that a preset design can be
 * written as a table of short calls. Each text builder fills a value object and has it written out
 * by that value's own conversion, in some cases by way of a record, so the designs do not spell
 * out any format by hand. The builders keep nothing between calls and can be used in any order.
 * The aliases and name strings at the end give the tables short ways to reach an effect's
 * constants and its name.
 */
#pragma once

// What every effect's preset designs are written with: value builders and the
// short names the design tables use.

#include "FactoryPresetTable.h"

#include "app/SettingLookup.h"
#include "effects/animalfur/AnimalFurFilter.h"
#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "effects/backlight/BacklightFilter.h"
#include "effects/bevel/BevelFilter.h"
#include "effects/brickwall/BrickWallFilter.h"
#include "effects/brushedmetal/BrushedMetalFilter.h"
#include "effects/chrome/ChromeFilter.h"
#include "effects/clouds/CloudsFilter.h"
#include "effects/corona/CoronaFilter.h"
#include "effects/diamondplate/DiamondPlateFilter.h"
#include "effects/drip/DripFilter.h"
#include "effects/electrify/ElectrifyFilter.h"
#include "effects/extrude/ExtrudeFilter.h"
#include "effects/fire/FireFilter.h"
#include "effects/frame/CompoundValueText.h"
#include "effects/glass/GlassFilter.h"
#include "effects/glow/GlowFilter.h"
#include "effects/icicles/IciclesFilter.h"
#include "effects/lightning/LightningFilter.h"
#include "effects/marble/MarbleFilter.h"
#include "effects/motiontrail/MotionTrailFilter.h"
#include "effects/reptileskin/ReptileSkinFilter.h"
#include "effects/ripples/RipplesFilter.h"
#include "effects/rust/RustFilter.h"
#include "effects/smoke/SmokeFilter.h"
#include "effects/snowdrift/SnowDriftFilter.h"
#include "effects/squint/SquintFilter.h"
#include "effects/star/StarFilter.h"
#include "effects/stonewall/StoneWallFilter.h"
#include "effects/swirl/SwirlFilter.h"
#include "effects/texturenoise/TextureNoiseFilter.h"
#include "effects/waterdrops/WaterDropsFilter.h"
#include "effects/weave/WeaveFilter.h"
#include "effects/wood/WoodFilter.h"
#include "filter/EffectFilterFactory.h"
#include "filter/GeneralFilter.h"
#include "filter/LustraneFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/values/BevelCurve.h"
#include "filter/values/ColorGradient.h"
#include "filter/values/ScaledValue.h"
#include "filter/values/VTColorText.h"
#include "renderkit/reflection/ReflectionMapValue.h"
#include "renderkit/shading/LightingValue.h"
#include "renderkit/values/DistanceDirectionValue.h"

#include <cmath>
#include <initializer_list>
#include <vector>

namespace lustrane::test {

// Each effect's designs register themselves; the table gathers them in effect order.
struct FactoryPresetRegistration {
    // Takes a plain function pointer, so a lambda can be passed only if it captures nothing.
    explicit FactoryPresetRegistration(std::vector<FactoryPresetDesign> (*make)());
};

namespace designkit {

// The number is in the adaptive mode, not the fixed one; the two have different limits.
inline QString size(double value) {
    return ScaledValue(ScaledValue::kAdaptive, value).toString();
}
inline QString color(int r, int g, int b) {
    return colorToString(VTColor::fromRgb(r, g, b));
}
inline QString lighting(double direction, double inclination, double brightness, double highlight, int r,
                        int g, int b) {
    LightingValue light;
    // Must come before the assignments, which it would otherwise overwrite. What is not assigned
    // below keeps its default.
    light.setDefaults();
    light.direction = direction;
    light.inclination = inclination;
    light.brightness = brightness;
    light.highlightSize = highlight;
    light.color[0] = r;
    light.color[1] = g;
    light.color[2] = b;
    return light.toString();
}
inline QString profile(std::int32_t builtIn) {
    // The curve is named only by its built-in profile. It goes through a record because the record
    // is what gets written as text.
    BevelCurveRecord record;
    BevelCurve curve;
    curve.builtInProfile = builtIn;
    curve.toRecord(record);
    return record.toString();
}

// Extrude: the back face's direction in degrees and its distance in percent of the diagonal.
inline QString extrusion(double direction, double distance) {
    DistanceDirectionValue value;
    value.direction = direction;
    value.distance = ScaledValue(ScaledValue::kAdaptive, distance);
    return distanceDirectionToString(value);
}
inline QString layerFill(std::int32_t mode, int r, int g, int b) {
    LayerFillValue value;
    value.fillMode = mode;
    value.firstColor = VTColor::fromRgb(r, g, b);
    // Marks a second colour as present though the caller gives only the first; the second keeps
    // the value a new LayerFillValue has.
    value.hasSecondColor = 1;
    return layerFillToString(value);
}

inline QString reflection(const char* file, double strength, double blur) {
    ReflectionMapValue value;
    value.mode = ReflectionMapValue::kModeFromFile;
    value.factory = true;
    value.strength = strength;
    value.blur = blur;
    // Set before the display name, which is derived from it. The file name is read as Latin-1, so
    // other characters would not survive.
    value.fileName = QString::fromLatin1(file);
    value.displayName = reflectionMapDisplayName(value.fileName);
    return formatReflectionMapValue(value);
}

inline std::int32_t fixed(double x) {
    // Converts to 16.16 fixed point, rounded to the nearest step: 1.0 gives 65536, 0.5 gives 32768
    // and 0.3, at 19660.8, gives 19661. Values from 32768 upwards do not fit the result.
    return static_cast<std::int32_t>(std::floor(x * 65536.0 + 0.5));
}

// The location is a fraction from 0 at the start of the gradient to 1 at its end.
struct GradientStop {
    double location;
    int r, g, b;
};

// Colour stops at even midpoints, fading from opaque at the shape to endOpacity.
inline QString gradient(std::initializer_list<GradientStop> stops, double endOpacity) {
    ColorGradient value;
    for (const GradientStop& stop : stops)
        value.setColorStop(fixed(stop.location), {VTColor::fromRgb(stop.r, stop.g, stop.b), fixed(0.5)});
    // Exactly two opacity stops, one at each end. An endOpacity of 0.25 is stored as 16384, and
    // 1.0 keeps the gradient opaque throughout.
    value.setOpacityStop(0, {fixed(1.0), fixed(0.5)});
    value.setOpacityStop(fixed(1.0), {fixed(endOpacity), fixed(0.5)});
    ColorGradientRecord record;
    value.toRecord(record);
    return record.toString();
}
// All three are fractions that fixed() converts. Unlike a colour stop, an opacity stop brings its
// own midpoint.
struct OpacityStop {
    double location, opacity, midpoint;
};

// Colour stops at even midpoints under opacity stops of their own.
inline QString gradient(std::initializer_list<GradientStop> stops, std::initializer_list<OpacityStop> opacities) {
    // A list as second argument selects this overload, a single number the one above. No opacity
    // stops are added here, so the caller has to list the ends as well.
    ColorGradient value;
    for (const GradientStop& stop : stops)
        value.setColorStop(fixed(stop.location), {VTColor::fromRgb(stop.r, stop.g, stop.b), fixed(0.5)});
    for (const OpacityStop& stop : opacities)
        value.setOpacityStop(fixed(stop.location), {fixed(stop.opacity), fixed(stop.midpoint)});
    ColorGradientRecord record;
    value.toRecord(record);
    return record.toString();
}
// Gives the same text as extrusion() for the same arguments; the two names let a table say what
// the direction is for.
inline QString towards(double direction, double distance) {
    DistanceDirectionValue value;
    value.direction = direction;
    value.distance = ScaledValue(ScaledValue::kAdaptive, distance);
    return distanceDirectionToString(value);
}

using W = BrickWallFilter;
using B = BevelFilter;
using L = BacklightFilter;
namespace F = animalfur;
// Inline, so the sources that include this header share one string. The names are spelt like the
// display names that the preset sweep compares letter by letter.
inline const QString brick = QStringLiteral("Brick Wall");
inline const QString bevel = QStringLiteral("Bevel");
inline const QString backlight = QStringLiteral("Backlight");
inline const QString fur = QStringLiteral("Animal Fur");
using C = CloudsFilter;
using M = BrushedMetalFilter;
inline const QString metal = QStringLiteral("Brushed Metal");
using D = DiamondPlateFilter;
inline const QString plate = QStringLiteral("Diamond Plate");
inline const QString clouds = QStringLiteral("Clouds");
using R = ChromeFilter;
inline const QString chrome = QStringLiteral("Chrome");

} // namespace designkit

} // namespace lustrane::test
