/*
 * Turns the parameter map into the numbers one rust render works with, deriving the softening
 * sigma and margins from sizes the reader measures against sizeBasis.
 */
#include "effects/rust/RustSettings.h"

#include "effects/frame/EffectParameterReader.h"
#include "effects/rust/RustFilter.h"

#include <cmath>

namespace lustrane {

RustSettings RustSettings::read(const ParameterMap& parameters, const Rect& sizeBasis, double scale) {
    using F = RustFilter;
    const EffectParameterReader reader(parameters, sizeBasis, scale);
    RustSettings s;
    s.seed = reader.integer(F::kSeed);
    s.coverage = reader.integer(F::kCoverage);
    s.roughness = reader.integer(F::kEdgeRoughness);
    s.soften = reader.integer(F::kSoftenSpots);
    s.textureVariation = reader.integer(F::kTextureVariation);
    s.streakOpacity = reader.integer(F::kStreakOpacity);
    s.drawStreaks = reader.flag(F::kDrawStreaks);
    s.seamless = reader.flag(F::kSeamless);
    s.rustColor = reader.color(F::kRustColor);
    s.featureSize = reader.fullSize(F::kFeatureSize);
    s.softSigma = static_cast<float>(s.soften * 0.0005 * s.featureSize);
    s.streakLength = reader.size(F::kStreakLength);
    // Three sigmas plus a little slack of at least 1. Feature size 600 with soften 50 gives sigma
    // 15, so 45 + 2 = 47.
    s.softMargin = static_cast<int>(std::ceil(3.0f * s.softSigma)) +
                   std::max(1, static_cast<int>(std::ceil(0.0025 * s.featureSize)));
    // Uses the full-size length, unlike streakLength above, which is in render pixels.
    s.streakMargin = static_cast<int>(std::ceil(1.5 * reader.fullSize(F::kStreakLength)));
    return s;
}

} // namespace lustrane
