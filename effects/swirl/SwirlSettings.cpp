/*
 * Turns the Swirl parameters into the numbers that the set-up and smear stages use.
 */
#include "effects/swirl/SwirlSettings.h"

#include "effects/frame/CompoundValueText.h"
#include "effects/frame/EffectParameterReader.h"
#include "effects/swirl/SwirlFilter.h"

#include <climits>
#include <cmath>

namespace lustrane {

SwirlSettings SwirlSettings::read(const ParameterMap& parameters, const Rect& sizeBasis, double scale) {
    using F = SwirlFilter;
    const EffectParameterReader reader(parameters, sizeBasis, scale);
    SwirlSettings s;
    s.scale = scale > 0 ? scale : 1.0;
    s.colorSource = layerFillFromString(reader.text(F::kColorSource), false);
    // Unknown patterns keep their value (the table's choice reader would turn them into 'SWra').
    s.pattern = reader.integer(F::kPattern, INT_MIN, INT_MAX);
    s.randomField = s.pattern == F::kRandom;
    // An unknown pattern also renders the image-features field, but it keeps its seamless flag.
    s.seamless = reader.flag(F::kSeamless) && s.pattern != F::kImageFeatures;
    // The random field takes the full-size value along with the scale; the image field takes the
    // one in render pixels.
    s.featureSizeFull = reader.fullSize(F::kFeatureSize);
    s.featureSizeRender = reader.size(F::kFeatureSize);
    const float length = reader.size(F::kSmearLength);
    // Rounds half up and keeps at least 1: 2.5 gives 3, while 0.3 rounds to 0 and is raised to 1.
    s.smearLength = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::floor(length + 0.5f)));
    s.twist = reader.integer(F::kTwist);
    s.streakDetail = reader.integer(F::kStreakDetail);
    s.seed = reader.integer(F::kSeed);
    return s;
}

} // namespace lustrane
