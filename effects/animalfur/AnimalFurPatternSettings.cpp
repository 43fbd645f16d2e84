/*
 * Collects the pattern parameters into one struct without limiting size or variation;
 * AnimalFurCoatSettings::read does that afterwards.
 */
#include "effects/animalfur/AnimalFurPatternSettings.h"

#include "effects/animalfur/AnimalFurFilter.h"
#include "effects/animalfur/AnimalFurParameterKeys.h"
#include "render/ParameterScaleFactor.h"

namespace lustrane {

AnimalFurPatternSettings AnimalFurPatternSettings::read(const ParameterMap& parameters,
                                                        const Rect& sizeBasis) {
    using namespace animalfur;
    AnimalFurPatternSettings s;
    // The scale is fixed at 1.0, so the spacing is in full-resolution pixels whatever the preview
    // scale; sizeBasis is the rectangle adaptive sizes refer to.
    s.spacing = animalFurSizePixels(parameterText(parameters, PatternSpacing), sizeBasis, 1.0,
                                    parameterScaleFactor(PatternSpacing));
    s.size = parameterInt(parameters, SpotSize);
    s.variation = parameterInt(parameters, PatternVariation);
    s.seed = parameterInt(parameters, RandomSeed);
    s.tile = parameterBool(parameters, SeamlessTile);
    return s;
}

} // namespace lustrane
