/*
 * Reads the parameters into one plain DripSettings and holds the formulas for the number of drips.
 * Sizes are read twice over for ripple and width, once at render scale and once at full size.
 */
#include "effects/drip/DripSettings.h"

#include "effects/drip/DripFilter.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/EffectParameterReader.h"

#include <cmath>

namespace lustrane {

int DripSettings::bottomMargin() const {
    return DripFilter::bottomMargin(melt, ripple, length, width);
}

double DripSettings::dripChance(int density) {
    // Density 0 still leaves a chance of 0.1, density 33 gives 0.397 and density 100 gives 1.0.
    return clampValue(0.9 * density * 0.01 + 0.1, 0.0, 1.0);
}

int DripSettings::dripsOnRun(int n, double slot, double chance) {
    // For 200 columns, slots of 50 and a chance of 0.397 this is 4 * 0.397 * 1.6 = 2.54, so 3
    // drips. The slot must be above zero.
    return static_cast<int>(std::ceil(n / slot * chance * 1.6));
}

DripSettings DripSettings::read(const ParameterMap& parameters, const Rect& sizeBasis, double scale) {
    const EffectParameterReader read(parameters, sizeBasis, scale);
    DripSettings s;
    s.melt = read.size(DripFilter::kMeltLength);
    s.ripple = read.size(DripFilter::kRippleWidth);
    s.length = read.size(DripFilter::kDripLength);
    s.width = read.size(DripFilter::kWidth);
    s.rippleFull = read.fullSize(DripFilter::kRippleWidth);
    s.widthFull = read.fullSize(DripFilter::kWidth);
    s.density = read.integer(DripFilter::kDensity);
    s.taper = read.integer(DripFilter::kTaper);
    s.dribble = read.integer(DripFilter::kDribble);
    s.seed = read.integer(DripFilter::kSeed);
    s.pooling = read.integer(DripFilter::kPooling);
    s.shadowStrength = read.integer(DripFilter::kShadowStrength);
    s.coverage = read.integer(DripFilter::kCoverage);
    s.lighting = read.text(DripFilter::kLighting);
    s.shadowColor = read.color(DripFilter::kShadowColor);
    return s;
}

} // namespace lustrane
