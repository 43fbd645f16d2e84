/*
 * Turns a render's stored parameters into the plain numbers Icicles works with, and derives the
 * icicle chance and the blur's reach from them. Lengths come out in render pixels, except that the
 * width is also kept at full size for the noise fields.
 */
#include "effects/icicles/IciclesSettings.h"

#include "effects/frame/EffectMath.h"
#include "effects/frame/EffectParameterReader.h"
#include "effects/icicles/IciclesFilter.h"

#include <cmath>

namespace lustrane {

// Density 0 gives exactly none; density 1 already starts at 0.109, and density 100 reaches 1.0.
double IciclesSettings::probability() const {
    if (density < 1)
        return 0.0;
    return clampValue(0.1 + 0.009 * density, 0.0, 1.0);
}

// Three sigmas, rounded up to whole pixels: refraction 50 gives sigma 2 and a margin of 6.
int IciclesSettings::blurMargin() const {
    return static_cast<int>(std::ceil(3.0 * blurSigma()));
}

IciclesSettings IciclesSettings::read(const ParameterMap& parameters, const Rect& sizeBasis, double scale) {
    const EffectParameterReader read(parameters, sizeBasis, scale);
    IciclesSettings s;
    s.width = read.size(IciclesFilter::kWidth);
    s.length = read.size(IciclesFilter::kMaximumLength);
    s.iceHeight = read.size(IciclesFilter::kIceHeight);
    // The same key as width, read again without the render scale, because hasIcicles and hasNoise
    // test the full-size value.
    s.widthFull = read.fullSize(IciclesFilter::kWidth);
    s.density = read.integer(IciclesFilter::kDensity);
    s.pointedness = read.integer(IciclesFilter::kPointedness);
    s.regularity = read.integer(IciclesFilter::kRegularity);
    s.entireSelection = read.flag(IciclesFilter::kEntireSelection);
    s.iceColor = read.color(IciclesFilter::kIceColor);
    s.opacity = read.integer(IciclesFilter::kOpacity);
    s.refraction = read.integer(IciclesFilter::kRefraction);
    s.seed = read.integer(IciclesFilter::kSeed);
    s.lighting = read.text(IciclesFilter::kLighting);
    s.shadowStrength = read.integer(IciclesFilter::kShadowStrength);
    s.shadowColor = read.color(IciclesFilter::kShadowColor);
    return s;
}

} // namespace lustrane
