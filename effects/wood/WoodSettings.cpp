/*
 * Turns the parameter map into the typed settings one wood render works with. One reader, bound to
 * the size basis, fetches each value by its key: lengths through fullSize, the rest as numbers,
 * colours or flags. The result is filled in one go and holds no link to the reader.
 */
#include "effects/wood/WoodSettings.h"

#include "effects/frame/EffectParameterReader.h"
#include "effects/wood/WoodFilter.h"

namespace lustrane {

WoodSettings WoodSettings::read(const ParameterMap& parameters, const Rect& sizeBasis) {
    using F = WoodFilter;
    // The fields divide by the scale themselves: every length is read at full size.
    const EffectParameterReader reader(parameters, sizeBasis, 1.0);
    WoodSettings s;
    s.ringThickness = reader.fullSize(F::kRingThickness);
    s.cutOffset = reader.integer(F::kCutOffset);
    s.pulpColor = reader.color(F::kPulpColor);
    s.barkColor = reader.color(F::kBarkColor);
    s.variationAmount = reader.integer(F::kVariationAmount);
    s.variationRoughness = reader.integer(F::kVariationRoughness);
    s.contrast = reader.integer(F::kContrast);
    s.orientation = reader.integer(F::kOrientation);
    s.seamless = reader.flag(F::kSeamless);
    s.seed = reader.integer(F::kSeed);
    s.knotCount = reader.integer(F::kKnotCount);
    s.knotSize = reader.fullSize(F::kKnotSize);
    s.grainSize = reader.integer(F::kGrainSize);
    s.grainAspect = reader.number(F::kGrainAspect);
    s.grainDensity = reader.integer(F::kGrainDensity);
    s.grainOpacity = reader.integer(F::kGrainOpacity);
    s.panels = reader.flag(F::kPanels);
    // The key named for width fills the length along the grid's first axis, the one named for
    // length that along the second; swapping them would exchange the two sides of a board.
    s.boardAcross = reader.fullSize(F::kBoardWidth);
    s.boardAlong = reader.fullSize(F::kBoardLength);
    s.seamDarkening = reader.integer(F::kSeamDarkening);
    s.boardVariation = reader.integer(F::kBoardVariation);
    return s;
}

} // namespace lustrane
