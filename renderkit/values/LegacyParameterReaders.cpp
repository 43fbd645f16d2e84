/*
 * Turns parameters stored one by one under separate keys into compound values. Gradients and
 * bevels are converted inside one map: the seed function inserts empty entries, the settings are
 * read over them, and the upgrade function parses what the map then holds and inserts it as a
 * single text under the new key. Seeding must therefore come before the settings are read, and
 * upgrading after. The upgrades go through the plain readers, so both routes interpret the keys
 * alike.
 */
#include "renderkit/values/LegacyParameterReaders.h"

#include "filter/values/BevelCurve.h"
#include "filter/values/ColorGradient.h"
#include "filter/values/FourCC.h"
#include "filter/values/VTColorText.h"
#include "renderkit/reflection/ReflectionMapValue.h"
#include "renderkit/values/DistanceDirectionValue.h"
#include "renderkit/values/LayerFillValue.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

double number(const ParameterMap& map, std::int32_t key) {
    return map.value(key).toDouble();
}
int integer(const ParameterMap& map, std::int32_t key) {
    return map.value(key).toInt();
}
QString text(const ParameterMap& map, std::int32_t key) {
    return map.value(key).toString();
}
// Limits and does not wrap: a direction of 370 with bounds 0 and 360 becomes 360, not 10. lo must
// not exceed hi.
double clampTo(double v, double lo, double hi) {
    return std::min(std::max(v, lo), hi);
}

// The mode picks the range: 250 becomes 100 when adaptive but stays 250 when fixed.
ScaledValue clampedDistance(const ScaledValue& d) {
    if (d.mode == ScaledValue::kAdaptive)
        return ScaledValue(d.mode, clampTo(d.value, 0.0, 100.0));
    if (d.mode == ScaledValue::kFixed)
        return ScaledValue(d.mode, clampTo(d.value, 0.0, 5000.0));
    // With an unknown mode the number has no known range, so it is dropped too.
    return ScaledValue(ScaledValue::kAdaptive, 0.0);
}

} // namespace

// Does not reset the record; a caller wanting nothing left over clears it first, as
// upgradeLegacyGradient does.
void readGradientValue(const ParameterMap& map, ColorGradientRecord& value) {
    value.parseColorStops(text(map, fourCC("GRcs")));
    value.parseOpacityStops(text(map, fourCC("GRos")));
    // Adding 0.5 before floor rounds to the nearest step: 0.3 gives 19660.8 and is stored as
    // 19661, 1.0 as 65536.
    value.smoothness = static_cast<std::int32_t>(std::floor(number(map, fourCC("GRsm")) * 65536.0 + 0.5));
}

void seedLegacyGradientKeys(ParameterMap& map) {
    map.insert(fourCC("GRcs"), QString());
    map.insert(fourCC("GRos"), QString());
    map.insert(fourCC("GRsm"), 0.0);
}

// The old keys stay in the map beside the new one.
void upgradeLegacyGradient(ParameterMap& map, std::int32_t gradientKey) {
    ColorGradientRecord gradient;
    gradient.clear();
    readGradientValue(map, gradient);
    map.insert(gradientKey, gradient.toString());
}

// No key is read for the second colour, so it stays at its default and hasSecondColor stays 1.
void readLayerFillValue(const ParameterMap& map, LayerFillValue& value) {
    value = LayerFillValue();
    value.fillMode = integer(map, fourCC("Fl  "));
    clampColorToSpace(value.firstColor);
    clampColorToSpace(value.secondColor);
    if (value.fillMode != LayerFillValue::kMode0 && value.fillMode != LayerFillValue::kMode1 &&
        value.fillMode != LayerFillValue::kMode2)
        value.fillMode = LayerFillValue::kMode0;
    VTColor first;
    colorFromString(first, text(map, fourCC("FlCl")));
    value.firstColor = first;
}

// Both fields are overwritten, so the struct's own default distance of 1.0 does not survive a
// missing key.
void readDistanceDirectionValue(const ParameterMap& map, DistanceDirectionValue& value) {
    value = DistanceDirectionValue();
    value.direction = clampTo(number(map, fourCC("EXdr")), 0.0, 360.0);
    value.distance = clampedDistance(parseScaledValue(text(map, fourCC("EXdk"))));
}

void readBevelValue(const ParameterMap& map, BevelCurveRecord& value) {
    value.fromString(text(map, fourCC("BEcc")));
    // Set after the points are parsed, so that these two keys have the last word over whatever
    // fromString leaves in the fields.
    value.curveKind = integer(map, fourCC("BEct"));
    value.builtInProfile = integer(map, fourCC("BEbt"));
}

void seedLegacyBevelKeys(ParameterMap& map) {
    map.insert(fourCC("BEcc"), QString());
    map.insert(fourCC("BEct"), 0);
    map.insert(fourCC("BEbt"), 0);
}

void upgradeLegacyBevel(ParameterMap& map, std::int32_t profileKey) {
    BevelCurveRecord profile;
    profile.reset();
    readBevelValue(map, profile);
    map.insert(profileKey, profile.toString());
}

// The file name, strength and blur are filled in even when the mode is none, so switching the map
// off does not lose them.
void readReflectionMapKeys(const ParameterMap& map, std::int32_t enabledKey, std::int32_t fileKey,
                           std::int32_t amountKey, std::int32_t blurKey, std::int32_t factoryKey,
                           ReflectionMapValue& value) {
    value.mode =
        integer(map, enabledKey) != 0 ? ReflectionMapValue::kModeFromFile : ReflectionMapValue::kModeNone;
    value.fileName = text(map, fileKey);
    value.displayName = reflectionMapDisplayName(value.fileName);
    value.strength = number(map, amountKey);
    value.blur = number(map, blurKey);
    value.factory = map.value(factoryKey).toBool();
}

void readMotionTrailValue(const ParameterMap& map, MotionTrailValue& value) {
    value = MotionTrailValue();
    value.direction = clampTo(number(map, fourCC("MTdr")), 0.0, 360.0);
    value.distance = clampedDistance(parseScaledValue(text(map, fourCC("MTds"))));
    // The two shape numbers have different lower bounds: -1.5 becomes -1 here but would stay -1.5
    // in fourth.
    value.third = clampTo(number(map, fourCC("MTmo")), -1.0, 2.0);
    value.fourth = clampTo(number(map, fourCC("MTmc")), -2.0, 2.0);
}

} // namespace lustrane
