#include "effects/bevel/BevelFilter.h"

#include "filter/BevelCurve.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/ScaledValue.h"
#include "filter/VTColorText.h"
#include "render/ParameterScaleFactor.h"
#include "renderkit/shading/LightingValue.h"
#include "renderkit/values/LegacyParameterReaders.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

const EffectIdentity BevelFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Bevel"), 1, true};

BevelFilter::BevelFilter() : m_pipeline8(this), m_pipeline16(this) {}

int BevelFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

void BevelFilter::defineParameters() {
    const auto define = [](std::int32_t key, int type, const QVariant& value, const char* name) {
        registerParameter(key, type, value, QString::fromLatin1(name), kCode, true);
    };
    const auto size = [](double value) { return ScaledValue(ScaledValue::kAdaptive, value).toString(); };
    LightingValue light;
    light.setDefaults();
    BevelCurveRecord profile;
    BevelCurve().toRecord(profile);

    define(kWidth, QVariant::String, size(50), "Bevel Width");
    define(kHeight, QVariant::Int, 50, "Bevel Height");
    define(kSmoothness, QVariant::Double, 10.0, "Smoothness");
    define(kRoundCorners, QVariant::Int, 0, "Round Corners");
    define(kPlacement, QVariant::Int, kInside, "Bevel Placement");
    define(kDarken, QVariant::Int, 0, "Darken Deep Areas");
    define(kShadeInterior, QVariant::Bool, true, "Shade interior");
    define(kSurface, QVariant::Int, kNoSurface, "Surface");
    define(kBumpDepth, QVariant::Int, 25, "Bump Depth");
    define(kBumpSpacing, QVariant::String, size(40), "Bump Spacing");
    define(kLighting, QVariant::String, light.toString(), "Lighting");
    define(kShadowColor, QVariant::String, colorToString(VTColor::fromRgb(0, 0, 0)), "Shadow Color");
    define(kProfile, QVariant::String, profile.toString(), "Bevel Profile");
    define(kSeed, QVariant::Int, 1, "Random Seed");
}

QString BevelFilter::shortName() const {
    return QStringLiteral("Bevel");
}

Rect BevelFilter::outputRectForInput(const Rect& input, const Rect& image, double scale,
                                     const ParameterMap& parameters) const {
    Rect out = input;
    const int placement = parameters.value(kPlacement).toInt();
    // A whole-image input has no outside to grow into.
    if (input.sameSize(image.scaledRounded(1.0 / scale)) || placement != kOutside)
        return out;
    const double smoothness = parameters.value(kSmoothness).toDouble();
    const float width = scaledValueToPixels(image, static_cast<float>(scale), parameterScaleFactor(kWidth),
                                            parseScaledValue(parameters.value(kWidth).toString()));
    const float g = static_cast<float>(std::clamp((smoothness - 20.0) / 80.0, 0.0, 1.0));
    const float blur = 0.35f * width * g;
    const double margin = std::ceil(width) + std::ceil(3.0 * static_cast<double>(blur)) + 1.0;
    out.inflate(static_cast<std::int32_t>(margin));
    return out;
}

bool BevelFilter::readSettingElement(const QString& setting, const QString& shortName,
                                     ParameterMap& parameters, QString& log) const {
    // The base reader takes only keys already in the map, typed as found there.
    parameters.insert(kLegacyDirection, 0.0);
    parameters.insert(kLegacyInclination, 0.0);
    parameters.insert(kLegacyBrightness, 0.0);
    parameters.insert(kLegacySharpness, 0.0);
    parameters.insert(kLegacyColor, QString());
    parameters.insert(kLegacyCurvePoints, QString());
    parameters.insert(kLegacyCurveKind, 0);
    parameters.insert(kLegacyBuiltInProfile, 0);
    parameters.insert(kLegacyFill, true);
    return Filter::readSettingElement(setting, shortName, parameters, log);
}

void BevelFilter::fixUpParameters(ParameterMap& parameters, const QString&) const {
    LightingValue light;
    light.setDefaults();
    readLegacyLighting(parameters, light);
    parameters.insert(kLighting, light.toString());

    BevelCurveRecord profile;
    profile.reset();
    readBevelValue(parameters, profile);
    parameters.insert(kProfile, profile.toString());

    // A missing key reads as (and is left in the map as) an empty value.
    const QVariant seed = parameters[keys::RandomSeed];
    parameters.insert(kSeed, seed);
    const QVariant fill = parameters[kLegacyFill];
    parameters.insert(kShadeInterior, fill);
}

} // namespace lustrane
