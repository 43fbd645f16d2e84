/*
 * Turns a render's parameter map into one BevelSettings value that the mask, geometry and shading
 * steps then share. Values are brought to the units those steps calculate in, such as fractions
 * for whole percentages. A width is parsed but not yet turned into pixels, because an adaptive one
 * depends on measures taken later.
 */
#include "effects/bevel/BevelSettings.h"

#include "effects/bevel/BevelFilter.h"
#include "effects/frame/EffectParameterReader.h"
#include "effects/frame/EffectParameters.h"
#include "render/ParameterScaleFactor.h"

namespace lustrane {

BevelSettings BevelSettings::read(const ParameterMap& parameters, const Rect& shape, const Rect& image,
                                  const Rect& sizeBasis, double scale) {
    using F = BevelFilter;
    const EffectParameterReader reader(parameters, sizeBasis, scale);
    BevelSettings b;
    b.shape = shape;
    b.scale = reader.scale();
    // A whole-image render has no outside to bevel into.
    b.placement = shape.sameSize(image) ? F::kInside : getIntParameter(parameters, F::kPlacement);
    b.width = parseScaledValue(reader.text(F::kWidth));
    // In any other mode the limit keeps its 0, which makes makeBevelShape skip the measuring.
    if (b.width.mode == ScaledValue::kAdaptive)
        b.measureLimit =
            percentToPixels(sizeBasis, static_cast<float>(b.scale), parameterScaleFactor(F::kWidth), 100);
    b.roundCorners = reader.integer(F::kRoundCorners);
    b.smoothness = reader.number(F::kSmoothness);
    // A whole percentage becomes a fraction, so 50 gives 0.5.
    b.height = static_cast<float>(reader.integer(F::kHeight) * 0.01);
    b.profile.reset();
    b.profile.fromString(reader.text(F::kProfile));

    b.surface = getIntParameter(parameters, F::kSurface);
    // In full-size pixels: the texture divides by the scale itself.
    b.bumpSpacing = reader.fullSize(F::kBumpSpacing);
    b.bumpDepth = static_cast<float>(reader.integer(F::kBumpDepth));
    b.seed = getIntParameter(parameters, F::kSeed);

    b.lighting.setDefaults();
    b.lighting.fromString(reader.text(F::kLighting));
    b.shadowColor = reader.color(F::kShadowColor);
    b.shadeInterior = reader.flag(F::kShadeInterior);
    b.darken = static_cast<float>(reader.integer(F::kDarken) * 0.01);
    return b;
}

} // namespace lustrane
