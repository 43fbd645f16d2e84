#include "effects/wood/WoodFilter.h"

#include "filter/ParameterKeys.h"

namespace lustrane {

const EffectIdentity WoodFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Wood"), 32, true, "Wood", EffectGroup::Texture};

// Sizes: adaptive percent, then fixed full-size pixels; every size is at least a pixel, since the
// rings, knots and boards divide by it.
// clang-format off
const ParameterSpec WoodFilter::kParameters[] = {
    // key               kind           default             name, tooltip                    range                     slider               size factor, minimum
    {kRingThickness,     Kind::Size,    "31 FSad",          "Ring Thickness", nullptr,       {0.5, 1000, 1, 50000},    {5, 100, 5, 300},    0.05f, 1.0f},
    {kCutOffset,         Kind::Integer, 100,                "Cut Offset", nullptr,           {0, 100},                 {0, 100}},
    {kPulpColor,         Kind::Colour,  Rgb{247, 214, 156}, "Pulp Color"},
    {kBarkColor,         Kind::Colour,  Rgb{233, 147, 77},  "Bark Color"},
    {kVariationAmount,   Kind::Integer, 30,                 "Variation Amount", nullptr,     {0, 100},                 {0, 100}},
    {kVariationRoughness,Kind::Integer, 10,                 "Variation Roughness", nullptr,  {0, 100},                 {0, 100}},
    {kContrast,          Kind::Integer, 25,                 "Contrast", nullptr,             {0, 100},                 {0, 100}},
    {kOrientation,       Kind::Integer, 90,                 "Wood Orientation", nullptr,     {-3600, 3600},            {-180, 180}},
    {kSeamless,          Kind::Bool,    false,              "Check this box to create a smoothly repeating pattern"},
    {kSeed,              Kind::Integer, 1,                  "Random Seed"},
    {kKnotCount,         Kind::Integer, 0,                  "Number of Knots", nullptr,      {0, 10},                  {0, 10}},
    {kKnotSize,          Kind::Size,    "14 FSad",          "Knot Size", nullptr,            {0.5, 1000, 1, 50000},    {5, 100, 10, 300},   0.1f, 1.0f},
    {kGrainSize,         Kind::Integer, 40,                 "Grain Size", nullptr,           {1, 100},                 {1, 100}},
    {kGrainAspect,       Kind::Number,  5.0,                "Grain Aspect Ratio", nullptr,   {0.5, 20},                {0.5, 20}},
    {kGrainDensity,      Kind::Integer, 32,                 "Grain Density", nullptr,        {0, 100},                 {0, 100}},
    {kGrainOpacity,      Kind::Integer, 55,                 "Grain Opacity", nullptr,        {0, 100},                 {0, 100}},
    {kPanels,            Kind::Bool,    false,              "Divide Into Panels"},
    {kBoardLength,       Kind::Size,    "50 FSad",          "Board Length", nullptr,         {0.5, 1000, 1, 50000},    {5, 100, 5, 999},    0.2f, 1.0f},
    {kBoardWidth,        Kind::Size,    "50 FSad",          "Board Width", nullptr,          {0.5, 1000, 1, 50000},    {5, 100, 5, 999},    0.4f, 1.0f},
    {kSeamDarkening,     Kind::Integer, 25,                 "Darken Seams", nullptr,         {0, 100},                 {0, 100}},
    {kBoardVariation,    Kind::Integer, 55,                 "Board Color Variation", nullptr,{0, 100},                 {0, 100}},
};
// clang-format on

WoodFilter::WoodFilter() : EffectFilterWith(kCode, kParameters) {}

int WoodFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString WoodFilter::shortName() const {
    return QStringLiteral("Wood");
}

bool WoodFilter::readSettingElement(const QString& setting, const QString& shortName,
                                    ParameterMap& parameters, QString& log) const {
    // The base reader takes only keys already in the map, typed as found there.
    parameters.insert(kLegacyTile, false);
    return Filter::readSettingElement(setting, shortName, parameters, log);
}

void WoodFilter::fixUpParameters(ParameterMap& parameters, const QString&) const {
    // A missing key reads as (and is left in the map as) an empty value.
    const QVariant seed = parameters[keys::RandomSeed];
    parameters.insert(kSeed, seed);
    const QVariant tile = parameters[kLegacyTile];
    parameters.insert(kSeamless, tile);
}

} // namespace lustrane
