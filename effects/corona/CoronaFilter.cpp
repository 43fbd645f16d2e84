#include "effects/corona/CoronaFilter.h"

#include "effects/frame/EffectParameterReader.h"
#include "filter/ColorGradient.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterMap.h"
#include "filter/ScaledValue.h"
#include "renderkit/values/LegacyParameterReaders.h"

#include <QColor>

#include <cmath>

namespace lustrane {

const EffectIdentity CoronaFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Corona"), 3, true, "Corona", EffectGroup::Shape};

namespace {

constexpr std::int32_t kTypes[] = {CoronaFilter::kStreaky, CoronaFilter::kTurbulent};

} // namespace

// Sizes: adaptive percent, then fixed full-size pixels. Overall Opacity above
// 100 would overflow the corona's alpha.
// clang-format off
const ParameterSpec CoronaFilter::kParameters[] = {
    // key                  kind            default                 name, tooltip                      range                    slider                  size factor, minimum, choices
    {kType,                 Kind::Choice,   kStreaky,               "Corona Type", nullptr,            {},                      {},                     1.0f,  0.0f, choices(kTypes, kStreaky)},
    {kRadius,               Kind::Size,     "43 FSad",              "Corona Radius", nullptr,          {1, 100, 5, 3000},       {1, 100, 5, 3000},      0.5f,  1.0f},
    {kFlareWidth,           Kind::Size,     "55 FSad",              "Flare Width", nullptr,            {1, 100, 2, 500},        {1, 100, 2, 500},       0.02f, 1.0f},
    {kStretch,              Kind::Integer,  0,                      "Stretch", nullptr,                {0, 100},                {0, 100}},
    {kWaver,                Kind::Integer,  29,                     "Waver", nullptr,                  {0, 100},                {0, 100}},
    {kBlur,                 Kind::Integer,  15,                     "Blur", nullptr,                   {0, 100},                {0, 100}},
    {kOpacity,              Kind::Integer,  100,                    "Overall Opacity", nullptr,        {0, 100},                {0, 100}},
    {kGradient,             Kind::Gradient, &defaultGradientText,   "Gradient Editor"},
    {kRadiateFromSelection, Kind::Bool,     false,                  "Radiate from selection"},
    {kMaskSelection,        Kind::Bool,     true,                   "Mask selection"},
    {kSeed,                 Kind::Integer,  1,                      "Random Seed", nullptr,            {},                      {1, 9999}},
    {kOffsetCenter,         Kind::Bool,     false,                  "Offset Corona center"},
    {kHorizontalOffset,     Kind::Size,     "0 FSad",               "Horizontal Offset", nullptr,      {-100, 100, -200, 200},  {-100, 100, -200, 200}, 0.4f},
    {kVerticalOffset,       Kind::Size,     "0 FSad",               "Vertical Offset", nullptr,        {-100, 100, -200, 200},  {-100, 100, -200, 200}, 0.4f},
};
// clang-format on

CoronaFilter::CoronaFilter() : EffectFilterWith(kCode, kParameters) {}

QString CoronaFilter::defaultGradientText() {
    ColorGradient gradient;
    gradient.setColorStop(0, {VTColor::fromQColor(QColor(253, 2, 2)), 32768});
    gradient.setColorStop(22784, {VTColor::fromQColor(QColor(254, 135, 0)), 32768});
    gradient.setColorStop(40192, {VTColor::fromQColor(QColor(246, 254, 0)), 32768});
    gradient.setOpacityStop(0, {65536, 32768});
    gradient.setOpacityStop(40192, {65536, 35234});
    gradient.setOpacityStop(65536, {0, 32768});
    ColorGradientRecord record;
    gradient.toRecord(record);
    return record.toString();
}

int CoronaFilter::outputLayerMode(int, const ParameterMap& parameters) const {
    // 2 when "Mask selection" is on.
    return parameterBool(parameters, kMaskSelection) ? 2 : 1;
}

QString CoronaFilter::shortName() const {
    return QStringLiteral("Corona");
}

Rect CoronaFilter::outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                                      const ParameterMap& parameters) const {
    const EffectParameterReader read(parameters, bounds, scale);
    const float radius = read.size(kRadius);
    const float blur = percentToPixels(bounds, float(scale), 0.005f, read.integer(kBlur));
    const int margin = static_cast<int>(std::ceil(double(radius) + 3.0 * std::ceil(double(blur)))) + 6;
    return input.inflated(margin);
}

bool CoronaFilter::readSettingElement(const QString& setting, const QString& shortName,
                                      ParameterMap& parameters, QString& log) const {
    // The base reader takes only keys already in the map, typed as found there.
    seedLegacyGradientKeys(parameters);
    return Filter::readSettingElement(setting, shortName, parameters, log);
}

void CoronaFilter::fixUpParameters(ParameterMap& parameters, const QString&) const {
    // A missing key reads as (and is left in the map as) an empty value.
    parameters[kSeed];
    const QVariant seed = parameters[keys::RandomSeed];
    parameters.insert(kSeed, seed);

    upgradeLegacyGradient(parameters, kGradient);
}

} // namespace lustrane
