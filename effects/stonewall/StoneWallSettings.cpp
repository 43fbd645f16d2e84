/*
 * Reads the Stone Wall parameters into a StoneWallSettings through one EffectParameterReader, each
 * under its key from StoneWallFilter.
 */
#include "effects/stonewall/StoneWallSettings.h"

#include "effects/frame/EffectParameterReader.h"
#include "effects/stonewall/StoneWallFilter.h"

namespace lustrane {

StoneWallSettings StoneWallSettings::read(const ParameterMap& parameters, const Rect& sizeBasis,
                                          double scale) {
    using F = StoneWallFilter;
    // Ranges and the least stone size come from the filter's parameter table.
    const EffectParameterReader reader(parameters, sizeBasis, scale);
    StoneWallSettings s;
    s.seed = reader.integer(F::kSeed);
    s.surfaceHeight = reader.integer(F::kSurfaceHeight);
    s.mortarThickness = reader.integer(F::kMortarThickness);
    s.variation = reader.integer(F::kColorVariation);
    s.roughness = reader.integer(F::kEdgeRoughness);
    s.grain = reader.integer(F::kGrain);
    s.lightBoost = reader.integer(F::kLightBoost);
    s.flat = reader.flag(F::kFlatMortar);
    s.seamless = reader.flag(F::kSeamless);
    s.stoneColor = reader.color(F::kStoneColor);
    s.mortarColor = reader.color(F::kMortarColor);
    s.lighting = LightingValue(reader.text(F::kLighting));
    // Read with fullSize, so it stays in full-size pixels; requestedCellSize triples it, and the
    // cell field is given the scale separately. A stone size of 20 asks for cells of 60.
    s.stoneSize = reader.fullSize(F::kStoneSize);
    return s;
}

} // namespace lustrane
