#include "effects/diamondplate/DiamondPlateFilter.h"

#include "filter/ParameterKeys.h"
#include "renderkit/reflection/ReflectionMapValue.h"
#include "renderkit/shading/LightingValue.h"
#include "renderkit/values/LegacyParameterReaders.h"

namespace lustrane {

const EffectIdentity DiamondPlateFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Diamond Plate"), 20, true, "DiamondPlate", EffectGroup::Texture};

namespace {

QString defaultLightingText() {
    return LightingValue::whiteLightText(90.0, 60.0, 80.0, 80.0);
}

QString defaultReflectionText() {
    return factoryReflectionMapText(ReflectionMapValue::kModeFromFile, 100.0, 0.0,
                                    QStringLiteral("Nature - Outdoor.jpg"));
}

} // namespace

// Sizes: adaptive percent, then fixed full-size pixels. The feature size keeps a few pixels, as
// the bars, the noise cells and the smoothing all follow from it; it stops at 4000 pixels, as the
// heights reach a bar's width past the selection and 20000 took seconds for a thumbnail.
// clang-format off
const ParameterSpec DiamondPlateFilter::kParameters[] = {
    // key          kind             default                  name, tooltip
    //              range                  slider                                                 size factor, minimum
    {kFeatureSize,  Kind::Size,      "50 FSad",               "Feature Size", QT_TRANSLATE_NOOP("DiamondPlateUI", "Controls spacing and size of bars in diamond plate pattern"),
                    {0, 1000, 0, 4000},    Slider{5, 100, 16, 1000}.withFixedMidpoint(300, 0.8), 0.2f, 4.0f},
    {kAspectRatio,  Kind::Number,    3.0,                     "Aspect Ratio", QT_TRANSLATE_NOOP("DiamondPlateUI", "Length of bars relative to width"),
                    {0.25, 20},            Slider{1, 6}.withStep(0.25)},
    {kDiamondHeight,Kind::Integer,   80,                      "Diamond Height", QT_TRANSLATE_NOOP("DiamondPlateUI", "Increases the height and contrast of the pattern"),
                    {0, 100},              {1, 100}},
    {kBevel,        Kind::Integer,   30,                      "Bevel", QT_TRANSLATE_NOOP("DiamondPlateUI", "Makes the slope more gradual on the sides of the bars"),
                    {0, 100},              {0, 100}},
    {kTaper,        Kind::Integer,   9,                       "Taper", QT_TRANSLATE_NOOP("DiamondPlateUI", "Makes the ends of the bars more pointed"),
                    {0, 100},              {0, 100}},
    {kSmoothness,   Kind::Integer,   50,                      "Smoothness", QT_TRANSLATE_NOOP("DiamondPlateUI", "Makes the edges of the bars rounder"),
                    {0, 100},              {0, 100}},
    {kRoughness,    Kind::Integer,   20,                      "Surface Roughness", QT_TRANSLATE_NOOP("DiamondPlateUI", "Adds random bumps and pits to the surface"),
                    {0, 100},              {0, 100}},
    {kOrientation,  Kind::Integer,   45,                      "Texture Orientation", QT_TRANSLATE_NOOP("DiamondPlateUI", "Orientation of the diamond plate pattern"),
                    {-3600, 3600},         {-180, 180}},
    {kSeamless,     Kind::Bool,      false,                   "Seamless tile", QT_TRANSLATE_NOOP("DiamondPlateUI", "Check this box to create a smoothly repeating pattern")},
    {kSeed,         Kind::Integer,   1,                       "Random Seed"},
    {kMetalColor,   Kind::Colour,    Rgb{219, 219, 219},      "Metal Color", QT_TRANSLATE_NOOP("DiamondPlateUI", "Main color of the metal")},
    {kReflectionMap,Kind::Text,      &defaultReflectionText,  "Reflection Map"},
    {kLighting,     Kind::Lighting,  &defaultLightingText,    "Lighting"},
};
// clang-format on

DiamondPlateFilter::DiamondPlateFilter() : EffectFilterWith(kCode, kParameters) {}

void DiamondPlateFilter::defineParameters() {
    EffectFilter::defineParameters();
    registerReflectionMapBlurScale();
}

int DiamondPlateFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString DiamondPlateFilter::shortName() const {
    return QStringLiteral("DiamondPlate");
}

bool DiamondPlateFilter::readSettingElement(const QString& setting, const QString& shortName,
                                            ParameterMap& parameters, QString& log) const {
    // The base reader takes only keys already in the map, typed as found there.
    parameters.insert(kLegacyFillColor, QString());
    parameters.insert(kLegacyTile, false);
    parameters.insert(kLegacyOrientation, 0);
    parameters.insert(kLegacyReflection, true);
    parameters.insert(kLegacyReflectionFile, QString());
    parameters.insert(kLegacyReflectionStrength, 0);
    parameters.insert(kLegacyReflectionBlur, 0);
    parameters.insert(kLegacyFactoryMap, true);
    seedLegacyLightingKeys(parameters);
    return Filter::readSettingElement(setting, shortName, parameters, log);
}

void DiamondPlateFilter::fixUpParameters(ParameterMap& parameters, const QString&) const {
    // A missing key reads as (and is left in the map as) an empty value.
    const QVariant seed = parameters[keys::RandomSeed];
    parameters.insert(kSeed, seed);
    const QVariant tile = parameters[kLegacyTile];
    parameters.insert(kSeamless, tile);
    const QVariant colour = parameters[kLegacyFillColor];
    parameters.insert(kMetalColor, colour);
    const QVariant orientation = parameters[kLegacyOrientation];
    parameters.insert(kOrientation, orientation);

    ReflectionMapValue reflection;
    readReflectionMapKeys(parameters, kLegacyReflection, kLegacyReflectionFile, kLegacyReflectionStrength,
                          kLegacyReflectionBlur, kLegacyFactoryMap, reflection);
    parameters.insert(kReflectionMap, formatReflectionMapValue(reflection));

    upgradeLegacyLighting(parameters, kLighting);
}

} // namespace lustrane
