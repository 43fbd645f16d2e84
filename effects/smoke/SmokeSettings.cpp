/*
 * Turns the stored parameters into the plain numbers a smoke render works with. Sizes are read
 * twice, at render scale and at full size, and percentages become factors. The light's direction
 * is rotated into the smoke frame, so later steps need no further conversion.
 */
#include "effects/smoke/SmokeSettings.h"

#include "effects/frame/EffectParameterReader.h"
#include "effects/smoke/SmokeFilter.h"
#include "image/math/StableMath.h"

#include <cmath>

namespace lustrane {

SmokeSettings SmokeSettings::read(const ParameterMap& parameters, const Rect& sizeBasis, double scale) {
    using F = SmokeFilter;
    const EffectParameterReader read(parameters, sizeBasis, scale);
    SmokeSettings s;
    s.billowing = read.choice(F::kType) == F::kBillowing;
    s.direction = read.integer(F::kDirection);
    s.seed = read.integer(F::kSeed);
    s.expansion = read.integer(F::kExpansion);
    s.roughness = read.integer(F::kRoughness);
    s.opacity = read.integer(F::kOpacity);
    s.layered = read.flag(F::kLayered);
    s.startFromBottom = read.flag(F::kStartFromBottom);
    s.maskSelection = read.flag(F::kMaskSelection);

    s.length = read.size(F::kColumnLength);
    s.lengthFull = read.fullSize(F::kColumnLength);
    s.puff = read.size(F::kPuffSize);
    s.puffFull = read.fullSize(F::kPuffSize);
    s.halfWidth = F::expansionHalfWidth(parameters, sizeBasis, scale);
    // A scale of 1.0 in place of the render's gives the full-size value.
    s.halfWidthFull = F::expansionHalfWidth(parameters, sizeBasis, 1.0);
    s.waver = F::waverAmplitude(parameters, sizeBasis, scale);
    s.baseMargin = F::baseMargin(parameters);
    s.soot = read.integer(F::kSoot) * 0.01;
    // Opacity 0 still gives 0.05, and 100 gives 0.95 + 0.05 = 1.
    s.opacityFactor = s.opacity * 0.0095 + 0.05;
    s.lightStrength = read.integer(F::kLightStrength) * 0.02;

    // The light's direction turned into the smoke frame like the points are.
    constexpr double kRadians = 0.017453292;
    // Negated because y grows downwards: a direction of 90 gives x near 0 and a negative y,
    // pointing up.
    const double light = -static_cast<double>(read.integer(F::kLightDirection)) * kRadians;
    const double x = stableCos(light) * 0.93969262434253, y = stableSin(light) * 0.93969262434253;
    // Smoke direction 90 gives phi 0 and no turn; the default 84 turns the light by -6 degrees.
    const double phi = -(90.0 - s.direction) * kRadians;
    s.lightX = x * stableCos(phi) - y * stableSin(phi);
    s.lightY = x * stableSin(phi) + y * stableCos(phi);
    s.smokeColor = read.color(F::kSmokeColor);
    s.lightColor = read.color(F::kLightColor);
    return s;
}

} // namespace lustrane
