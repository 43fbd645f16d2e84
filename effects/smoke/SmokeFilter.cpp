#include "effects/smoke/SmokeFilter.h"

#include "effects/frame/EffectParameterReader.h"
#include "effects/frame/RotationTransform.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterMap.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

const EffectIdentity SmokeFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Smoke"), 14, true, "Smoke", EffectGroup::Shape};

namespace {

constexpr std::int32_t kTypes[] = {SmokeFilter::kWispy, SmokeFilter::kBillowing};

} // namespace

// Sizes: adaptive percent, then fixed full-size pixels. A length or puff of
// 0 is allowed and draws no smoke.
// clang-format off
const ParameterSpec SmokeFilter::kParameters[] = {
    // key              kind            default             name, tooltip                  range               slider              size factor, minimum, choices
    {kType,             Kind::Choice,   kWispy,             "Smoke Type", nullptr,         {},                 {},                 1.0f,  0.0f, choices(kTypes, kWispy)},
    {kDirection,        Kind::Integer,  84,                 "Smoke Direction", nullptr,    {},                 {0, 360}},
    {kColumnLength,     Kind::Size,     "50 FSad",          "Column Length", nullptr,      {0, 100, 0, 5000},  {1, 100, 10, 5000}, 0.8f},
    {kPuffSize,         Kind::Size,     "50 FSad",          "Puff Size", nullptr,          {0, 100, 0, 1000},  {1, 100, 1, 1000},  0.05f},
    {kExpansion,        Kind::Integer,  25,                 "Expansion", nullptr,          {-10, 100},         {-10, 100}},
    {kWaver,            Kind::Integer,  90,                 "Waver", nullptr,              {0, 100},           {0, 100}},
    {kRoughness,        Kind::Integer,  60,                 "Roughness", nullptr,          {0, 100},           {0, 100}},
    {kOpacity,          Kind::Integer,  90,                 "Overall Opacity", nullptr,    {0, 100},           {0, 100}},
    {kLayered,          Kind::Bool,     true,               "Layered smoke"},
    {kStartFromBottom,  Kind::Bool,     false,              "Start from bottom"},
    {kMaskSelection,    Kind::Bool,     true,               "Mask selection"},
    {kSeed,             Kind::Integer,  1,                  "Random Seed", nullptr,        {},                 {1, 9999}},
    {kSmokeColor,       Kind::Colour,   Rgb{252, 252, 252}, "Smoke Color"},
    {kSoot,             Kind::Integer,  60,                 "Soot", nullptr,               {0, 100},           {0, 100}},
    {kLightDirection,   Kind::Integer,  122,                "Light Direction", nullptr,    {},                 {0, 360}},
    {kLightStrength,    Kind::Integer,  20,                 "Light Strength", nullptr,     {0, 100},           {0, 100}},
    {kLightColor,       Kind::Colour,   Rgb{254, 228, 168}, "Light Color"},
};
// clang-format on

SmokeFilter::SmokeFilter() : EffectFilterWith(kCode, kParameters) {}

int SmokeFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString SmokeFilter::shortName() const {
    return QStringLiteral("Smoke");
}

bool SmokeFilter::billowing(const ParameterMap& parameters) {
    return EffectParameterReader(parameters, Rect(), 1.0).choice(kType) == kBillowing;
}

double SmokeFilter::expansionHalfWidth(const ParameterMap& parameters, const Rect& bounds, double scale) {
    const EffectParameterReader read(parameters, bounds, scale);
    return std::max(0.0, 0.5 * read.size(kColumnLength) * read.integer(kExpansion) / 100.0);
}

double SmokeFilter::waverAmplitude(const ParameterMap& parameters, const Rect& bounds, double scale) {
    const EffectParameterReader read(parameters, bounds, scale);
    const double k = billowing(parameters) ? 100.0 : 30.0;
    const double length = read.size(kColumnLength);
    return std::min(k * read.size(kPuffSize), 3.0 * length) * (0.2 + 0.008 * read.integer(kWaver));
}

double SmokeFilter::baseMargin(const ParameterMap& parameters) {
    const bool bottom = getBoolParameter(parameters, kStartFromBottom);
    if (billowing(parameters))
        return bottom ? 0.0 : 5.0;
    return bottom ? 4.0 : 5.0;
}

Rect SmokeFilter::outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                                     const ParameterMap& parameters) const {
    const EffectParameterReader read(parameters, bounds, scale);
    RotationTransform rotation;
    rotation.setAngle(90.0 - read.integer(kDirection));
    Rect r;
    rotation.forwardBounds(r, input);
    r.bottom += static_cast<int>(std::ceil(baseMargin(parameters)));
    r.top -= static_cast<int>(std::ceil(double(read.size(kColumnLength))));
    const int side = static_cast<int>(
        std::ceil(expansionHalfWidth(parameters, bounds, scale) + waverAmplitude(parameters, bounds, scale)));
    r.left -= side;
    r.right += side;
    Rect out;
    rotation.transformedBounds(out, r);
    return out;
}

bool SmokeFilter::readSettingElement(const QString& setting, const QString& shortName,
                                     ParameterMap& parameters, QString& log) const {
    // The base reader takes only keys already in the map, typed as found there.
    parameters.insert(keys::RandomSeed, 0);
    parameters.insert(kLegacyPuffSize, QString());
    parameters.insert(kLegacyStartFromBottom, false);
    parameters.insert(kLegacyMaskSelection, false);
    return Filter::readSettingElement(setting, shortName, parameters, log);
}

void SmokeFilter::fixUpParameters(ParameterMap& parameters, const QString&) const {
    // Each copies the whole value; a missing key reads as (and is left in the map as) an empty value.
    const std::pair<std::int32_t, std::int32_t> moves[] = {{kSeed, keys::RandomSeed},
                                                           {kStartFromBottom, kLegacyStartFromBottom},
                                                           {kMaskSelection, kLegacyMaskSelection},
                                                           {kPuffSize, kLegacyPuffSize}};
    for (const auto& move : moves) {
        const QVariant value = parameters[move.second];
        parameters.insert(move.first, value);
    }
}

} // namespace lustrane
