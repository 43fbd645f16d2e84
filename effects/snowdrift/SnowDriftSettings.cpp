/*
 * Gathers the parameters of one Snow Drift render into a plain value that the drawing code can
 * read without going back to the map. Lengths are resolved against the size basis and the render
 * scale, while the remaining values are fetched by key alone.
 */
#include "effects/snowdrift/SnowDriftSettings.h"

#include "effects/frame/EffectParameterReader.h"
#include "effects/snowdrift/SnowDriftFilter.h"

namespace lustrane {

SnowDriftSettings SnowDriftSettings::read(const ParameterMap& parameters, const Rect& sizeBasis,
                                          double scale) {
    const EffectParameterReader read(parameters, sizeBasis, scale);
    SnowDriftSettings s;
    // Kept beside the resolved height because drifts() tests this number, not the pixel height.
    s.heightValue = read.scaledValue(SnowDriftFilter::kDriftHeight).value;
    s.height = snowDriftHeight(parameters, sizeBasis, scale);
    // A fixed scale of 1.0 makes this height independent of the render scale.
    s.heightFull = snowDriftHeight(parameters, sizeBasis, 1.0);
    s.headroom = snowDriftHeadroom(parameters, sizeBasis, scale);
    s.clumping = read.integer(SnowDriftFilter::kClumping);
    s.roughness = read.integer(SnowDriftFilter::kRoughness);
    s.droop = read.integer(SnowDriftFilter::kDroop);
    s.fromBottom = read.flag(SnowDriftFilter::kFromBottom);
    s.dustAll = read.integer(SnowDriftFilter::kDustAll);
    s.dustBright = read.integer(SnowDriftFilter::kDustBright);
    s.brightThreshold = read.integer(SnowDriftFilter::kBrightThreshold);
    s.seed = read.integer(SnowDriftFilter::kSeed);
    s.lightDirection = read.integer(SnowDriftFilter::kLightDirection);
    s.shadowStrength = read.integer(SnowDriftFilter::kShadowStrength);
    s.shadowColor = read.color(SnowDriftFilter::kShadowColor);
    return s;
}

} // namespace lustrane
