#pragma once

#include "filter/ParameterMap.h"

#include <cstdint>

namespace lustrane {

class BevelCurveRecord;
class ColorGradientRecord;
struct DistanceDirectionValue;
struct LayerFillValue;
struct LightingValue;
struct MotionTrailValue;
struct ReflectionMapValue;

// Gather the separate parameters that older settings kept under older keys into the
// record of today's compound value. None fails: missing keys and malformed texts give
// the fallbacks documented with each.

// 'Drct', 'INcl', 'Brgh' (0..100), 'Shrp' (0..100) and 'Clr '. A missing key keeps the
// record's default (135, 45, 80, 50, white); a colour text that is not one keeps light grey.
void readLegacyLighting(const ParameterMap& map, LightingValue& value);
// Puts those five into the map, empty (numbers, and a text for the colour), for the base
// setting reader; and the lighting they hold, as text under lightingKey.
void seedLegacyLightingKeys(ParameterMap& map);
void upgradeLegacyLighting(ParameterMap& map, std::int32_t lightingKey);
// 'GRcs', 'GRos' and 'GRsm' (0..1 as 16.16 fixed point).
void readGradientValue(const ParameterMap& map, ColorGradientRecord& value);
// Puts 'GRcs' and 'GRos' (texts) and 'GRsm' (a number) into the map, empty: the base
// setting reader takes only keys already in the map, typed as found there, and a
// smoothness seeded as an integer would lose its fraction.
void seedLegacyGradientKeys(ParameterMap& map);
// The gradient those keys hold, from an empty record, as text under gradientKey.
void upgradeLegacyGradient(ParameterMap& map, std::int32_t gradientKey);
// 'Fl  ' (mode, unknown codes become 'fiB0') and 'FlCl' (first colour).
void readLayerFillValue(const ParameterMap& map, LayerFillValue& value);
// 'EXdr' (0..360) and 'EXdk' (a scaled value, 0..100 % or 0..5000 px).
void readDistanceDirectionValue(const ParameterMap& map, DistanceDirectionValue& value);
// 'BEcc' (the points), 'BEct' (curve kind) and 'BEbt' (built-in profile).
void readBevelValue(const ParameterMap& map, BevelCurveRecord& value);
// Puts those three into the map, empty; and the curve they hold, as text under profileKey.
void seedLegacyBevelKeys(ParameterMap& map);
void upgradeLegacyBevel(ParameterMap& map, std::int32_t profileKey);
void readReflectionMapKeys(const ParameterMap& map, std::int32_t enabledKey, std::int32_t fileKey,
                           std::int32_t amountKey, std::int32_t blurKey, std::int32_t factoryKey,
                           ReflectionMapValue& value);
// 'MTdr' (0..360), 'MTds' (scaled, clamped as a distance), 'MTmo' (-1..2), 'MTmc' (-2..2).
void readMotionTrailValue(const ParameterMap& map, MotionTrailValue& value);

} // namespace lustrane
