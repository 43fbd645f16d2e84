#include "effects/backlight/BacklightFilter.h"

#include "effects/backlight/BacklightSettings.h"
#include "effects/frame/CompoundValueText.h"
#include "filter/ColorGradient.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/ScaledValue.h"
#include "renderkit/values/DistanceDirectionValue.h"
#include "renderkit/values/LegacyParameterReaders.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

const EffectIdentity BacklightFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Backlight"), 0, true};

namespace {

std::int32_t fixed(double x) {
    return static_cast<std::int32_t>(std::floor(x * 65536.0 + 0.5));
}

} // namespace

BacklightFilter::BacklightFilter() : m_pipeline8(this), m_pipeline16(this) {}

int BacklightFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString BacklightFilter::defaultGradientText() {
    ColorGradient gradient;
    gradient.setColorStop(0, {VTColor::fromRgb(255, 0, 0), fixed(0.5)});
    gradient.setColorStop(fixed(1.0 / 3.0), {VTColor::fromRgb(255, 170, 0), fixed(0.5)});
    gradient.setColorStop(fixed(2.0 / 3.0), {VTColor::fromRgb(255, 234, 0), fixed(0.5)});
    gradient.setOpacityStop(0, {fixed(1.0), fixed(0.625)});
    gradient.setOpacityStop(fixed(1.0), {0, fixed(0.5)});
    gradient.smoothness = 0;
    ColorGradientRecord record;
    gradient.toRecord(record);
    return record.toString();
}

void BacklightFilter::defineParameters() {
    const auto define = [](std::int32_t key, int type, const QVariant& value, const char* name) {
        registerParameter(key, type, value, QString::fromLatin1(name), kCode, true);
    };
    const auto size = [](double value) { return ScaledValue(ScaledValue::kAdaptive, value).toString(); };
    DistanceDirectionValue towards;
    towards.direction = 270.0;
    towards.distance = ScaledValue(ScaledValue::kAdaptive, 1.0);

    define(kInPreview, QVariant::String, distanceDirectionToString(towards), "Backlight In-Preview");
    define(kExpand, QVariant::Int, 100, "Expand");
    define(kDrawingMode, QVariant::Int, kOutline, "Drawing Mode");
    define(kSlices, QVariant::Int, 100, "Slices");
    define(kBlur, QVariant::String, size(0), "Blur");
    define(kStreaks, QVariant::Int, 50, "Streaks");
    define(kStreakSize, QVariant::String, size(10), "Streak Size");
    define(kSeed, QVariant::Int, 1, "Random Seed");
    define(kGradient, QVariant::String, defaultGradientText(), "Gradient Editor");
    define(kOpacity, QVariant::Int, 25, "Overall Opacity");
}

QString BacklightFilter::shortName() const {
    return QStringLiteral("Backlight");
}

Rect BacklightFilter::outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                                         const ParameterMap& parameters) const {
    return BacklightSettings::read(parameters, input, bounds, scale).reach;
}

bool BacklightFilter::readSettingElement(const QString& setting, const QString& shortName,
                                         ParameterMap& parameters, QString& log) const {
    // The base reader takes only keys already in the map, typed as found there.
    // Direction and smoothness are numbers: seeded as flags they would read
    // back as 0 or 1 whatever the setting held.
    parameters.insert(kLegacyDirection, 0.0);
    parameters.insert(kLegacyDistance, QString());
    parameters.insert(kLegacyColorStops, QString());
    parameters.insert(kLegacyOpacityStops, QString());
    parameters.insert(kLegacySmoothness, 0.0);
    return Filter::readSettingElement(setting, shortName, parameters, log);
}

void BacklightFilter::fixUpParameters(ParameterMap& parameters, const QString&) const {
    DistanceDirectionValue towards;
    readDistanceDirectionValue(parameters, towards);
    parameters.insert(kInPreview, distanceDirectionToString(towards));

    ColorGradientRecord gradient;
    gradient.clear();
    readGradientValue(parameters, gradient);
    parameters.insert(kGradient, gradient.toString());

    // A missing key reads as (and is left in the map as) an empty value.
    const QVariant seed = parameters[keys::RandomSeed];
    parameters.insert(kSeed, seed);
}

} // namespace lustrane
