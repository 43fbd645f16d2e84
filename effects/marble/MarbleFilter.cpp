#include "effects/marble/MarbleFilter.h"

#include "filter/ParameterKeys.h"

namespace lustrane {

const EffectIdentity MarbleFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Marble"), 22, true, "Marble", EffectGroup::Texture};

namespace {
// Styles, in the order of the panel's buttons.
constexpr ParameterChoice kStyles[] = {
    {MarbleFilter::kVeiny, QT_TRANSLATE_NOOP("QObject", "Veiny"),
     QT_TRANSLATE_NOOP("MarbleUI", "Commonly found vein pattern")},
    {MarbleFilter::kLayered, QT_TRANSLATE_NOOP("QObject", "Layered"),
     QT_TRANSLATE_NOOP("MarbleUI", "Layered styles")},
    {MarbleFilter::kFractured, QT_TRANSLATE_NOOP("QObject", "Fractured"),
     QT_TRANSLATE_NOOP("MarbleUI", "Thin cracks")},
};
} // namespace

// Sizes: adaptive percent, then fixed full-size pixels. Thickness stays at most 100, where the
// vein exponent is still positive; the feature size keeps at least a pixel, which the noise cells
// divide by.
// clang-format off
const ParameterSpec MarbleFilter::kParameters[] = {
    // key            kind           default             name, tooltip
    //                range                      slider                                              size factor, minimum, choices
    {kStyle,          Kind::Choice,  kVeiny,             "Style", QT_TRANSLATE_NOOP("MarbleUI", "Choose a marble pattern"),
                      {},                        {},                                                 1.0f,  0.0f, choices(kStyles, kVeiny)},
    {kBedrockColor,   Kind::Colour,  Rgb{249, 241, 231}, "Bedrock Color", QT_TRANSLATE_NOOP("MarbleUI", "Base color of the rock")},
    {kVeinColor,      Kind::Colour,  Rgb{212, 153, 85},  "Vein Color", QT_TRANSLATE_NOOP("MarbleUI", "Color of the veins or layers running through the rock")},
    {kFeatureSize,    Kind::Size,    "100 FSad",         "Feature Size", QT_TRANSLATE_NOOP("MarbleUI", "Overall size of the veins or layers"),
                      {0.1, 10000, 1, 100000},   Slider{1, 100, 1, 600}.withFixedMidpoint(100, 0.8), 0.15f, 1.0f},
    {kVeinThickness,  Kind::Integer, 30,                 "Vein Thickness", QT_TRANSLATE_NOOP("MarbleUI", "Average width of the veins"),
                      {0, 100},                  {1, 100}},
    {kCoverage,       Kind::Integer, 40,                 "Coverage", QT_TRANSLATE_NOOP("MarbleUI", "Percentage of the selection covered by veins"),
                      {0, 100},                  {1, 100}},
    {kRoughness,      Kind::Integer, 70,                 "Roughness", QT_TRANSLATE_NOOP("MarbleUI", "Amount of roughness and detail in the veins and layers"),
                      {0, 100},                  {0, 100}},
    {kGrain,          Kind::Integer, 15,                 "Grain", QT_TRANSLATE_NOOP("MarbleUI", "Adds detail and speckles"),
                      {0, 100},                  {0, 100}},
    {kLayerRotation,  Kind::Integer, 0,                  "Layer Rotation", QT_TRANSLATE_NOOP("MarbleUI", "Rotates layered marble texture"),
                      {-360000, 360000},         {-180, 180}},
    {kSeamless,       Kind::Bool,    false,              "Seamless tile", QT_TRANSLATE_NOOP("MarbleUI", "Check this box to create a smoothly repeating pattern")},
    {kSeed,           Kind::Integer, 1,                  "Random Seed"},
};
// clang-format on

const OlderKey MarbleFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
    // A setting without the old seamless key converts to Seamless tile off.
    Older::rename(kLegacyTile, Stored::Flag, kSeamless),
};

MarbleFilter::MarbleFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

int MarbleFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString MarbleFilter::shortName() const {
    return QStringLiteral("Marble");
}

} // namespace lustrane
