/*
 * Turns stored parameters and one host preference into the plain values a Corona render works
 * with. Sizes and offsets become pixels from the image bounds and the scale, while percentages and
 * the seed stay integers.
 */
#include "effects/corona/CoronaSettings.h"

#include "effects/corona/CoronaFilter.h"
#include "effects/frame/EffectParameterReader.h"
#include "filter/values/ScaledValue.h"

#include <QSettings>

#include <cmath>

namespace lustrane {

// The factor 0.005 must stay equal to the one CoronaSettings::read uses for its blur, or the two
// would give different pixel sizes for the same setting.
double coronaBlurPixels(const ParameterMap& parameters, const Rect& bounds, float scale) {
    return percentToPixels(bounds, scale, 0.005f, getIntParameter(parameters, CoronaFilter::kBlur));
}

int CoronaSettings::newLayerPreference() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("FilterDialog"));
    return settings.value(QStringLiteral("Output On New Layer"), 1).toInt();
}

// The unsigned cast turns a negative preference into a large number, so −1 acts like 2 and not
// like 0 or 1. With such a value, a final render whose laminor flag is set drops the selection
// mask; a preview keeps it.
CoronaSettings CoronaSettings::read(const ParameterMap& parameters, const Rect& wholeImageBounds,
                                    double scale, bool preview, bool laminor, int newLayerPreference) {
    const EffectParameterReader read(parameters, wholeImageBounds, scale);
    CoronaSettings s;
    s.turbulent = read.choice(CoronaFilter::kType) != CoronaFilter::kStreaky;
    s.radiate = read.flag(CoronaFilter::kRadiateFromSelection);
    // An own layer in the automatic new-layer mode takes the whole corona.
    s.maskSelection = read.flag(CoronaFilter::kMaskSelection) &&
                      (preview || unsigned(newLayerPreference) <= 1u || !laminor);
    s.offsetCenter = read.flag(CoronaFilter::kOffsetCenter);
    s.flareWidth = read.fullSize(CoronaFilter::kFlareWidth);
    // Opacity 0 gives 0.3, 50 gives 0.65 and 100 gives 1.0, so the lowest setting still leaves a
    // visible corona.
    s.opacityFactor = read.integer(CoronaFilter::kOpacity) * 0.007 + 0.3;
    s.radius = read.size(CoronaFilter::kRadius);
    s.blurPercent = read.integer(CoronaFilter::kBlur);
    s.blur = percentToPixels(wholeImageBounds, float(scale), 0.005f, s.blurPercent);
    // Needs radius and blur set above. Rounding up keeps the last partly covered pixel: 12.3 + 2.0
    // gives 15.
    s.reach = static_cast<int>(std::ceil(s.radius + s.blur));
    // Offsets may be negative, which a size's minimum would cut off.
    s.horizontalOffset = scaledValueToPixels(wholeImageBounds, float(scale), 0.4f,
                                             read.scaledValue(CoronaFilter::kHorizontalOffset));
    s.verticalOffset = scaledValueToPixels(wholeImageBounds, float(scale), 0.4f,
                                           read.scaledValue(CoronaFilter::kVerticalOffset));
    s.stretch = read.integer(CoronaFilter::kStretch);
    s.waver = read.integer(CoronaFilter::kWaver);
    s.seed = read.integer(CoronaFilter::kSeed);
    s.gradient = read.text(CoronaFilter::kGradient);
    return s;
}

} // namespace lustrane
