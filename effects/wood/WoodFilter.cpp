/*
 * Describes the Wood effect to the effect framework: its identity, the table of its parameters
 * with defaults, ranges and sliders, and the renaming of older keys. The constructor hands the two
 * tables to the base class, whose template argument names the pipeline that renders; no pixel is
 * computed here. A range can be wider than its slider: the orientation accepts -3600 to 3600 while
 * the slider spans -180 to 180, so code that reads the values must cope with the whole range. Each
 * key in the table is a constant of the class, and the older keys lead to two of them, kSeed and
 * kSeamless.
 */
#include "effects/wood/WoodFilter.h"

#include "filter/ParameterKeys.h"

namespace lustrane {

// QT_TRANSLATE_NOOP only marks the name for Qt's translation tools and leaves the plain literal
// here, so the text is translated where it is shown, by a lookup with the same "QObject" context.
// The tooltips in the table below use "WoodUI" instead. Changing a context or a marked text loses
// the translations made for it.
const EffectIdentity WoodFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Wood"), 32, true, "Wood", EffectGroup::Texture};

// Sizes: adaptive percent, then fixed full-size pixels; every size is at least a pixel, since the
// rings, knots and boards divide by it.
// clang-format off
const ParameterSpec WoodFilter::kParameters[] = {
    // key               kind           default             name, tooltip
    //                   range                     slider                                              size factor, minimum
    {kRingThickness,     Kind::Size,    "31 FSad",          "Ring Thickness", QT_TRANSLATE_NOOP("WoodUI", "Distance between growth rings"),
                         {0.5, 1000, 1, 50000},    Slider{5, 100, 5, 300}.withFixedMidpoint(100, 0.8),  0.05f, 1.0f},
    {kCutOffset,         Kind::Integer, 100,                "Cut Offset", QT_TRANSLATE_NOOP("WoodUI", "Amount the cut of the wood is angled in relation to the trunk"),
                         {0, 100},                 {0, 100}},
    {kPulpColor,         Kind::Colour,  Rgb{247, 214, 156}, "Pulp Color", QT_TRANSLATE_NOOP("WoodUI", "Color of the wide portion of the rings")},
    {kBarkColor,         Kind::Colour,  Rgb{233, 147, 77},  "Bark Color", QT_TRANSLATE_NOOP("WoodUI", "Color of the thin portion of the rings")},
    {kVariationAmount,   Kind::Integer, 30,                 "Variation Amount", QT_TRANSLATE_NOOP("WoodUI", "Distorts the ring lines"),
                         {0, 100},                 {0, 100}},
    {kVariationRoughness,Kind::Integer, 10,                 "Variation Roughness", QT_TRANSLATE_NOOP("WoodUI", "Larger values give finer detail in the ring variation"),
                         {0, 100},                 {0, 100}},
    {kContrast,          Kind::Integer, 25,                 "Contrast", QT_TRANSLATE_NOOP("WoodUI", "Adds height and shading to the rings"),
                         {0, 100},                 {0, 100}},
    {kOrientation,       Kind::Integer, 90,                 "Wood Orientation", QT_TRANSLATE_NOOP("WoodUI", "Orientation of the wood pattern"),
                         {-3600, 3600},            {-180, 180}},
    // Registered under the sentence; the panel labels its box itself.
    {kSeamless,          Kind::Bool,    false,              "Check this box to create a smoothly repeating pattern", QT_TRANSLATE_NOOP("WoodUI", "Check this box to create a smoothly repeating pattern")},
    {kSeed,              Kind::Integer, 1,                  "Random Seed"},
    {kKnotCount,         Kind::Integer, 0,                  "Number of Knots", QT_TRANSLATE_NOOP("WoodUI", "Number of knots to draw"),
                         {0, 10},                  {0, 10}},
    {kKnotSize,          Kind::Size,    "14 FSad",          "Knot Size", QT_TRANSLATE_NOOP("WoodUI", "Average diameter of the knots"),
                         {0.5, 1000, 1, 50000},    Slider{5, 100, 10, 300}.withFixedMidpoint(100, 0.8), 0.1f, 1.0f},
    {kGrainSize,         Kind::Integer, 40,                 "Grain Size", QT_TRANSLATE_NOOP("WoodUI", "Average size of the streaks"),
                         {1, 100},                 {1, 100}},
    {kGrainAspect,       Kind::Number,  5.0,                "Grain Aspect Ratio", QT_TRANSLATE_NOOP("WoodUI", "Length of streaks compared to width"),
                         {0.5, 20},                {0.5, 20}},
    {kGrainDensity,      Kind::Integer, 32,                 "Grain Density", QT_TRANSLATE_NOOP("WoodUI", "Density of streaks relative to area"),
                         {0, 100},                 {0, 100}},
    {kGrainOpacity,      Kind::Integer, 55,                 "Grain Opacity", QT_TRANSLATE_NOOP("WoodUI", "Opacity for blending streaks into wood pattern"),
                         {0, 100},                 {0, 100}},
    {kPanels,            Kind::Bool,    false,              "Divide Into Panels"},
    {kBoardLength,       Kind::Size,    "50 FSad",          "Board Length", nullptr,
                         {0.5, 1000, 1, 50000},    {5, 100, 5, 999},                                    0.2f, 1.0f},
    {kBoardWidth,        Kind::Size,    "50 FSad",          "Board Width", nullptr,
                         {0.5, 1000, 1, 50000},    {5, 100, 5, 999},                                    0.4f, 1.0f},
    {kSeamDarkening,     Kind::Integer, 25,                 "Darken Seams", nullptr,
                         {0, 100},                 {0, 100}},
    {kBoardVariation,    Kind::Integer, 55,                 "Board Color Variation", nullptr,
                         {0, 100},                 {0, 100}},
};
// clang-format on

const OlderKey WoodFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
    Older::rename(kLegacyTile, Stored::Flag, kSeamless),
};

// This stands below both tables for a reason: the class declares them as arrays without a size,
// and only their definitions above complete the type. A base constructor that takes the length
// from the array's type could not be called from the header. Both tables have static storage, so
// they outlast a filter made while the program runs.
WoodFilter::WoodFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// The answer is 1 whatever the code and the parameters hold; neither argument is read, which is
// why they have no names.
int WoodFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// QStringLiteral builds the string's data at compile time, so a call copies no characters. The
// text is not marked for translation, unlike the name in kIdentity.
QString WoodFilter::shortName() const {
    return QStringLiteral("Wood");
}

} // namespace lustrane
