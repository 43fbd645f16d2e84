/*
 * Turns the Glow parameters into render lengths and a few choices about where the glow may fall.
 * GlowSettings::read starts with GlowLengths::read, so the growth of the output rectangle and the
 * render itself rest on one set of formulas. Both need the same bounds and scale to agree.
 */
#include "effects/glow/GlowSettings.h"

#include "effects/frame/EffectParameterReader.h"
#include "effects/frame/NewLayerPreference.h"
#include "effects/glow/GlowFilter.h"
#include "image/blur/ResamplingGaussian.h"

#include <cmath>

namespace lustrane {

GlowLengths GlowLengths::read(const ParameterMap& parameters, const Rect& bounds, double scale) {
    using F = GlowFilter;
    const EffectParameterReader reader(parameters, bounds, scale);
    GlowLengths l;
    l.radius = reader.size(F::kRadius);
    const int soften = reader.integer(F::kSoftenCorners);
    // A value of 100 makes sigma 0.3 of the radius; 0 turns the blur off.
    l.sigma = soften != 0 ? soften * 0.003 * l.radius : 0.0;
    l.blurMargin = resamplingGaussianMargin(static_cast<float>(l.sigma));
    const double lumpShare = 0.009 * reader.integer(F::kLumpSize) + 0.1;
    l.lumpFull = double(reader.fullSize(F::kRadius)) * lumpShare;
    // The lump share runs from 0.1 at size 0 to 1.0 at size 100, so with both settings at 100 the
    // distortion reaches a quarter of the radius.
    l.amplitude = l.radius * lumpShare * reader.integer(F::kDistortionAmount) * 0.01 * 0.25;
    return l;
}

int GlowLengths::outputGrowth() const {
    // Adds the worst case of all three lengths and rounds up, so that a fraction of a pixel still
    // gets a whole one.
    return static_cast<int>(std::ceil(amplitude + (radius + blurMargin)));
}

GlowSettings GlowSettings::read(const ParameterMap& parameters, const Rect& wholeImageBounds, double scale,
                                const Rect& scaledMaskRect, const Rect& scaledImageBounds, bool nonFinal,
                                bool laminor, int newLayerPreference) {
    using F = GlowFilter;
    const EffectParameterReader reader(parameters, wholeImageBounds, scale);
    GlowSettings s;
    s.lengths = GlowLengths::read(parameters, wholeImageBounds, scale);
    s.type = reader.choice(F::kGlowType);
    s.insideOnly = scaledMaskRect.sameSize(scaledImageBounds) || s.type == F::kInsideGlow;
    // On a layer of its own the outside glow fills the shape too.
    s.cutOut = s.type == F::kOutsideGlow && !rendersOntoOwnLayer(nonFinal, newLayerPreference, laminor);
    s.opacityFactor = 0.3 + 0.007 * reader.integer(F::kOpacity);
    s.seed = reader.integer(F::kSeed);
    s.gradient = reader.text(F::kGradient);
    return s;
}

} // namespace lustrane
