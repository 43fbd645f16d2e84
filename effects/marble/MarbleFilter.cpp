#include "effects/marble/MarbleFilter.h"

#include "filter/ParameterKeys.h"

namespace lustrane {

const EffectIdentity MarbleFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Marble"), 22, true, "Marble", EffectGroup::Texture};

namespace {
constexpr std::int32_t kStyles[] = {MarbleFilter::kVeiny, MarbleFilter::kLayered, MarbleFilter::kFractured};
} // namespace

// Thickness stays at most 100, where the vein exponent is still positive; the feature size
// keeps at least a pixel, which the noise cells divide by.
// clang-format off
const ParameterSpec MarbleFilter::kParameters[] = {
    // key            kind           default             name, tooltip              range                      slider
    {kStyle,          Kind::Choice,  kVeiny,             "Style", nullptr,          {},                        {},                 1.0f,  0.0f, choices(kStyles, kVeiny)},
    {kBedrockColor,   Kind::Colour,  Rgb{249, 241, 231}, "Bedrock Color"},
    {kVeinColor,      Kind::Colour,  Rgb{212, 153, 85},  "Vein Color"},
    {kFeatureSize,    Kind::Size,    "100 FSad",         "Feature Size", nullptr,   {0.1, 10000, 1, 100000},   {1, 100, 5, 999},   0.15f, 1.0f},
    {kVeinThickness,  Kind::Integer, 30,                 "Vein Thickness", nullptr, {0, 100},                  {1, 100}},
    {kCoverage,       Kind::Integer, 40,                 "Coverage", nullptr,       {0, 100},                  {1, 100}},
    {kRoughness,      Kind::Integer, 70,                 "Roughness", nullptr,      {0, 100},                  {0, 100}},
    {kGrain,          Kind::Integer, 15,                 "Grain", nullptr,          {0, 100},                  {0, 100}},
    {kLayerRotation,  Kind::Integer, 0,                  "Layer Rotation", nullptr, {-360000, 360000},         {-180, 180}},
    {kSeamless,       Kind::Bool,    false,              "Seamless tile"},
    {kSeed,           Kind::Integer, 1,                  "Random Seed"},
};
// clang-format on

MarbleFilter::MarbleFilter() : EffectFilterWith(kCode, kParameters) {}

int MarbleFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString MarbleFilter::shortName() const {
    return QStringLiteral("Marble");
}

bool MarbleFilter::readSettingElement(const QString& setting, const QString& shortName,
                                      ParameterMap& parameters, QString& log) const {
    // A setting without the old seamless key converts to Seamless tile off.
    parameters.insert(kLegacyTile, false);
    return Filter::readSettingElement(setting, shortName, parameters, log);
}

void MarbleFilter::fixUpParameters(ParameterMap& parameters, const QString&) const {
    // A missing key reads as (and is left in the map as) an empty value.
    const QVariant seed = parameters[keys::RandomSeed];
    parameters.insert(kSeed, seed);
    const QVariant tile = parameters[kLegacyTile];
    parameters.insert(kSeamless, tile);
}

} // namespace lustrane
