/*
 * Turns a render's parameter map into one plain settings record for the layout and shading to
 * share, with sizes taken at scale 1.0 so that no render scale is baked in.
 */
#include "effects/waterdrops/WaterDropsSettings.h"

#include "effects/frame/EffectParameterReader.h"
#include "effects/waterdrops/WaterDropsFilter.h"

namespace lustrane {

WaterDropsSettings WaterDropsSettings::read(const ParameterMap& parameters, const Rect& sizeBasis) {
    using F = WaterDropsFilter;
    // The layout is made at full size whatever the render's scale.
    const EffectParameterReader reader(parameters, sizeBasis, 1.0);
    WaterDropsSettings s;
    // riseDepth brings in the scale later: a drop size of 40 at scale 2 rises over 40 / 4 / 2 = 5
    // render pixels.
    s.layout.dropSize = reader.fullSize(F::kDropSize);
    s.layout.coverage = reader.integer(F::kCoverage);
    s.layout.clumping = reader.integer(F::kClumping);
    s.layout.seed = reader.integer(F::kSeed);
    s.refraction = reader.integer(F::kRefraction);
    s.opacity = reader.integer(F::kOpacity);
    s.tinting = reader.integer(F::kTinting);
    s.focus = reader.integer(F::kFocus);
    s.liquidColor = reader.color(F::kLiquidColor);
    s.lighting = LightingValue(reader.text(F::kLighting));
    return s;
}

} // namespace lustrane
