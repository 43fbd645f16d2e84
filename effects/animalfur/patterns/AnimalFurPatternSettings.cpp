#include "effects/animalfur/patterns/AnimalFurPatternSettings.h"

#include "effects/animalfur/AnimalFurFilter.h"
#include "effects/animalfur/AnimalFurParameterKeys.h"
#include "render/ParameterScaleFactor.h"

#include <limits>

namespace lustrane {

namespace {
constexpr int kAnyInt = std::numeric_limits<int>::max();
}

AnimalFurPatternSettings AnimalFurPatternSettings::read(const EffectParameterReader& reader) {
    using namespace animalfur;
    AnimalFurPatternSettings s;
    s.spacing = animalFurSizePixels(reader.text(PatternSpacing), reader.sizeBasis(), 1.0,
                                    parameterScaleFactor(PatternSpacing));
    // As stored: the coat limits them where it must (AnimalFurCoatSettings).
    s.size = reader.integer(SpotSize, -kAnyInt - 1, kAnyInt);
    s.variation = reader.integer(PatternVariation, -kAnyInt - 1, kAnyInt);
    s.seed = reader.integer(RandomSeed, -kAnyInt - 1, kAnyInt);
    s.tile = reader.flag(SeamlessTile);
    return s;
}

} // namespace lustrane
