/*
 * Turns the stored coat parameters into the numbers the coat patterns calculate with. Size texts
 * are parsed and converted to pixels, while whole numbers and the flag are taken from the reader
 * and not narrowed here.
 */
#include "effects/animalfur/patterns/AnimalFurPatternSettings.h"

#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "filter/values/ScaledValue.h"
#include "render/ParameterScaleFactor.h"

#include <cmath>
#include <limits>

namespace lustrane {

// With bounds of 300 by 400 the diagonal is 500, so an adaptive 10 % with factor 0.5 at scale 2
// gives 10 × 0.01 × 0.5 × 500 / 2 = 12.5. A fixed 10 gives 5 and ignores both bounds and factor.
double animalFurSizePixels(const QString& text, const Rect& bounds, double scale, float factor) {
    const ScaledValue value = parseScaledValue(text);
    const float s = static_cast<float>(scale);
    if (value.mode != ScaledValue::kAdaptive)
        return static_cast<float>(value.value / static_cast<double>(s));
    const float w = static_cast<float>(bounds.right - bounds.left);
    const float h = static_cast<float>(bounds.bottom - bounds.top);
    return static_cast<float>(value.value) * 0.01f * factor * std::sqrt(w * w + h * h) / s;
}

namespace {
constexpr int kAnyInt = std::numeric_limits<int>::max();
}

AnimalFurPatternSettings AnimalFurPatternSettings::read(const EffectParameterReader& reader) {
    using namespace animalfur;
    AnimalFurPatternSettings s;
    // Scale 1 leaves the spacing in full-resolution pixels, so whoever draws must still divide by
    // the render scale.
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
