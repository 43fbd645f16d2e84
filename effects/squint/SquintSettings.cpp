/*
 * Turns the stored parameters into the blur size, growths and margin one Squint render works with,
 * all read through a single reader.
 */
#include "effects/squint/SquintSettings.h"

#include "effects/frame/EffectParameterReader.h"
#include "effects/squint/SquintFilter.h"
#include "image/blur/ResamplingGaussian.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

SquintSettings SquintSettings::read(const ParameterMap& parameters, const Rect& wholeImage,
                                    double inverseScale) {
    using F = SquintFilter;
    const EffectParameterReader reader(parameters, wholeImage, inverseScale);
    SquintSettings s;
    s.gain = static_cast<float>(reader.integer(F::kStreakBrightness)) * 0.01f * 10.0f;
    s.sigma = reader.size(F::kGhostRadius);
    // A sigma of 3.2 gives ceil(5.2), so 6 pixels.
    s.ghostGrowth = static_cast<std::int32_t>(std::ceil(s.sigma + 2.0f));
    s.stageMargin = resamplingGaussianMargin(s.sigma);
    // With streaks off, streakGrowth stays 0 and the blur alone sets the margin.
    if (reader.flag(F::kDrawStreaks)) {
        s.streakGrowth = static_cast<std::int32_t>(std::ceil(reader.size(F::kStreakLength)));
        s.stageMargin =
            std::max(s.stageMargin, static_cast<std::int32_t>(std::ceil(reader.fullSize(F::kStreakLength))));
    }
    return s;
}

} // namespace lustrane
