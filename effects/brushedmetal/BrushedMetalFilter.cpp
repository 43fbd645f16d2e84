#include "effects/brushedmetal/BrushedMetalFilter.h"

#include "filter/ParameterKeys.h"

namespace lustrane {

const EffectIdentity BrushedMetalFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Brushed Metal"), 18, true, "BrushedMetal", EffectGroup::Texture};

namespace {
// The panel's list. The render reads the stored code itself: any other code takes the hand-brushed
// layout, unlit.
constexpr std::int32_t kStyles[] = {BrushedMetalFilter::kLinear, BrushedMetalFilter::kCircular,
                                    BrushedMetalFilter::kHandBrushed};
} // namespace

// Sizes: adaptive percent, then fixed full-size pixels. The grain length keeps at least a pixel,
// as the noise cells divide by it; the brush size is bounded because every stroke is a square
// patch of twice its radius.
// clang-format off
const ParameterSpec BrushedMetalFilter::kParameters[] = {
    // key                kind           default             name, tooltip                   range                 slider             size factor, minimum
    {kStyle,              Kind::Choice,  kLinear,            "Brush Style", nullptr,         {},                   {},                1.0f, 0.0f, choices(kStyles, kHandBrushed)},
    {kDirection,          Kind::Integer, 30,                 "Direction", nullptr,           {-3600, 3600},        {-180, 180}},
    {kMetalColor,         Kind::Colour,  Rgb{226, 226, 226}, "Metal Color"},
    {kHighlightSharpness, Kind::Integer, 70,                 "Highlight Sharpness", nullptr, {0, 100},             {1, 100}},
    {kGrainContrast,      Kind::Integer, 60,                 "Grain Contrast", nullptr,      {0, 100},             {0, 100}},
    {kGrainLength,        Kind::Size,    "80 FSad",          "Grain Length", nullptr,        {0, 1000, 0, 50000},  {1, 100, 2, 1000}, 0.1f, 1.0f},
    {kBrushSize,          Kind::Size,    "56 FSad",          "Brush Size", nullptr,          {0, 100, 0, 3000},    {5, 100, 5, 1000}, 0.3f},
    {kBrushDensity,       Kind::Integer, 80,                 "Brush Density", nullptr,       {0, 100},             {1, 100}},
    {kBrushVariation,     Kind::Integer, 55,                 "Brush Variation", nullptr,     {0, 100},             {0, 100}},
    {kSeed,               Kind::Integer, 1,                  "Random Seed"},
};
// clang-format on

BrushedMetalFilter::BrushedMetalFilter() : EffectFilterWith(kCode, kParameters) {}

int BrushedMetalFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString BrushedMetalFilter::shortName() const {
    return QStringLiteral("BrushedMetal");
}

bool BrushedMetalFilter::readSettingElement(const QString& setting, const QString& shortName,
                                            ParameterMap& parameters, QString& log) const {
    // The base reader takes only keys already in the map, typed as found there.
    parameters.insert(kLegacyFillColor, QString());
    return Filter::readSettingElement(setting, shortName, parameters, log);
}

void BrushedMetalFilter::fixUpParameters(ParameterMap& parameters, const QString&) const {
    if (parameters.contains(kLegacyFillColor)) {
        const QVariant colour = parameters.value(kLegacyFillColor);
        parameters.insert(kMetalColor, colour);
    }
    // A missing key reads as (and is left in the map as) an empty value.
    const QVariant seed = parameters[keys::RandomSeed];
    parameters.insert(kSeed, seed);
}

} // namespace lustrane
