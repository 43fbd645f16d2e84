/*
 * Turns stored coat parameters into values that are bounded for drawing. Both read paths pass
 * through limited, which bounds the spacing by the two rectangles and the percentages by fixed
 * ends. The render's parameters also keep the unlimited settings for a moment, to decide how the
 * spacing in rendered pixels is obtained.
 */
#include "effects/animalfur/patterns/AnimalFurCoatSettings.h"

#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "render/ParameterScaleFactor.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {
// An inverted rectangle counts as empty and gives 0, so it never raises a limit.
double diagonal(const Rect& r) {
    const double w = std::max(0, r.right - r.left);
    const double h = std::max(0, r.bottom - r.top);
    return std::sqrt(w * w + h * h);
}
} // namespace

double AnimalFurCoatSettings::limitSpacing(double spacing, const Rect& sizeBasis, const Rect& area) {
    // At a scale factor of 1, a 300 by 400 basis has a diagonal of 500 and gives 25, so the fixed
    // 10 wins and the floor is 9.99; a diagonal of 100 gives 5 and a floor of 4.995.
    const double smallestAdaptive =
        0.05 * parameterScaleFactor(animalfur::PatternSpacing) * diagonal(sizeBasis);
    // A hair below the control's end, so float rounding of a legal value never moves it.
    const double lowest = std::max(1.0, 0.999 * std::min(10.0, smallestAdaptive));
    const double highest = std::max({1000.0, diagonal(sizeBasis), diagonal(area)});
    // The negated test matters: NaN fails every comparison, so a plain "less than" would let it
    // through to std::min, which would return it.
    if (!(spacing >= lowest)) // also not a number
        return lowest;
    return std::min(spacing, highest);
}

AnimalFurPatternSettings AnimalFurCoatSettings::limited(AnimalFurPatternSettings s, const Rect& sizeBasis,
                                                        const Rect& area) {
    s.spacing = limitSpacing(s.spacing, sizeBasis, area);
    s.size = std::clamp(s.size, 0, 100);
    s.variation = std::clamp(s.variation, 0, 100);
    return s;
}

AnimalFurPatternSettings AnimalFurCoatSettings::read(const ParameterMap& parameters, const Rect& sizeBasis,
                                                     const Rect& area) {
    return limited(AnimalFurPatternSettings::read(parameters, sizeBasis), sizeBasis, area);
}

AnimalFurCoatParameters AnimalFurCoatParameters::read(const EffectParameterReader& reader, const Rect& area) {
    using namespace animalfur;
    // Kept unlimited, since comparing its spacing with the limited one below shows whether the
    // limit took effect. A stored NaN compares unequal too, so it takes the limited branch.
    const AnimalFurPatternSettings stored = AnimalFurPatternSettings::read(reader);
    AnimalFurCoatParameters c;
    c.type = reader.integer(PatternType, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    c.settings = AnimalFurCoatSettings::limited(stored, reader.sizeBasis(), area);
    // In single precision like the full-size spacing, unless that one had to be limited.
    c.renderSpacing = c.settings.spacing != stored.spacing
                          ? c.settings.spacing / reader.scale()
                          : animalFurSizePixels(reader.text(PatternSpacing), reader.sizeBasis(),
                                                reader.scale(), parameterScaleFactor(PatternSpacing));
    c.base = reader.color(BaseColor);
    c.spot = reader.color(SpotColor);
    return c;
}

} // namespace lustrane
