#include "renderkit/values/LegacyParameterReaders.h"

#include "filter/values/FourCC.h"
#include "filter/values/VTColorText.h"
#include "renderkit/shading/LightingValue.h"

namespace lustrane {

void readLegacyLighting(const ParameterMap& map, LightingValue& value) {
    value.setDefaults();
    // Older settings may lack any of these keys; a missing one keeps its default rather than
    // turning into 0 (which would give an unlit, edge-on light).
    if (map.contains(fourCC("Drct")))
        value.direction = map.value(fourCC("Drct")).toDouble();
    if (map.contains(fourCC("INcl")))
        value.inclination = map.value(fourCC("INcl")).toDouble();
    if (map.contains(fourCC("Brgh")))
        value.setBrightness(map.value(fourCC("Brgh")).toDouble());
    if (map.contains(fourCC("Shrp")))
        value.setHighlightSize(map.value(fourCC("Shrp")).toDouble());
    VTColor color;
    colorFromString(color, map.value(fourCC("Clr ")).toString());
    // Components as they are (no conversion); a Gray colour supplies its one level to all three.
    const int count = color.componentCount();
    for (int k = 0; k < 3; ++k)
        value.color.colorSamples()[k] = colorComponent(color, count == 1 ? 0 : k);
}

void seedLegacyLightingKeys(ParameterMap& map) {
    for (const std::int32_t key : {fourCC("Brgh"), fourCC("Shrp"), fourCC("Drct"), fourCC("INcl")})
        map.insert(key, 0.0);
    map.insert(fourCC("Clr "), QString());
}

void upgradeLegacyLighting(ParameterMap& map, std::int32_t lightingKey) {
    LightingValue light;
    light.setDefaults();
    readLegacyLighting(map, light);
    map.insert(lightingKey, light.toString());
}

} // namespace lustrane
