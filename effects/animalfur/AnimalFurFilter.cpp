/*
 * Describes the Animal Fur filter to the framework and converts settings stored under older keys.
 * Static tables give its identity, its parameters and the keys that are simply renamed, while the
 * helpers rebuild the values that need more than a rename: the lighting text, the pattern and the
 * seed. readSettingElement puts the older light keys into the map before the base class reads an
 * element, and fixUpParameters later derives the current values from that map. For rendering,
 * hairLengthPixels turns the stored hair length into bounded pixels, and outputRectForInput uses
 * it to grow the output.
 */
#include "effects/animalfur/AnimalFurFilter.h"

#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ScaledValue.h"
#include "filter/values/VTColor.h"
#include "filter/values/VTColorText.h"
#include "render/ParameterScaleFactor.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

// QT_TRANSLATE_NOOP only marks the name for the translation tools; the string kept here stays the
// untranslated source text.
const EffectIdentity AnimalFurFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Animal Fur"), 16, true, "AnimalFur", EffectGroup::Texture};

namespace {

using namespace animalfur;

// "direction inclination brightness highlightSize colour", the text of a "Lighting" parameter.
QString lightingText(double direction, double inclination, double brightness, double highlightSize,
                     const VTColor& color) {
    // Each number is written with six decimals, so 20 becomes "20.000000" and never takes exponent
    // form, and QString::arg uses a decimal point whatever the user's locale. The colour is
    // appended after the substitutions, so nothing in its text can be taken for a place marker;
    // the space after %4 separates it from the highlight size.
    return QStringLiteral("%1 %2 %3 %4 ")
               .arg(direction, 0, 'f', 6)
               .arg(inclination, 0, 'f', 6)
               .arg(brightness, 0, 'f', 6)
               .arg(highlightSize, 0, 'f', 6) +
           colorToString(color);
}

// The fallback stands in for a missing key only. A key that is present but does not parse gives 0,
// so an unreadable OldBrightness yields 0 and not 80.
double legacyNumber(const ParameterMap& map, std::int32_t key, double fallback) {
    if (olderKeyMissing(map, key))
        return fallback;
    bool ok = false;
    const double value = map.value(key).toDouble(&ok);
    return ok ? value : 0.0;
}

// The light of an older setting: its separate keys over the lighting defaults.
QString legacyLightingText(const ParameterMap& map) {
    // Direction and inclination go on as stored, while the two percentages below are limited to
    // 0..100: a stored brightness of 140 becomes 100.
    const double direction = legacyNumber(map, OldDirection, 135.0);
    const double inclination = legacyNumber(map, OldInclination, 45.0);
    const double brightness = std::clamp(legacyNumber(map, OldBrightness, 80.0), 0.0, 100.0);
    const double highlightSize = std::clamp(legacyNumber(map, OldSharpness, 50.0), 0.0, 100.0);
    VTColor color = VTColor::fromRgb(255, 255, 255);
    const auto it = map.constFind(OldColor);
    if (it != map.constEnd()) {
        // The stored text is parsed into a fresh colour, so nothing of the white default carries
        // over; white applies only when the key is absent.
        color = VTColor();
        colorFromString(color, it->toString());
    }
    return lightingText(direction, inclination, brightness, highlightSize, color);
}

// The position in the array is the older stored index, so its order must not change: index 1 is
// Cheetah, 4 is Leopard and 6 is Zebra. Anything outside 0..6, such as -1 or 7, becomes Leopard,
// which is also the default of the parameter table.
std::int32_t patternOfOlderIndex(int index) {
    static constexpr std::int32_t patterns[] = {OriginalImage, Cheetah, Dalmatian, Giraffe,
                                                Leopard,       Tiger,   Zebra};
    if (index < 0 || index >= static_cast<int>(sizeof(patterns) / sizeof(patterns[0])))
        return Leopard;
    return patterns[index];
}

// The light of a new setting. It differs on purpose of use from the defaults in legacyLightingText
// (135, 45, 80, 50), which apply to older settings that lack a light key; changing one set must
// not change the other. The parameter table holds this function's address, so the text is built
// when it is asked for.
QString defaultLightingText() {
    return lightingText(20, 45, 27, 3, VTColor::fromRgb(255, 255, 255));
}

// Each entry ties a stored pattern key to its label, so the labels can change without touching
// stored settings.
constexpr ParameterChoice kPatterns[] = {
    {OriginalImage, QT_TRANSLATE_NOOP("QObject", "Original Image")},
    {Cheetah, QT_TRANSLATE_NOOP("QObject", "Cheetah")},
    {Dalmatian, QT_TRANSLATE_NOOP("QObject", "Dalmatian")},
    {Giraffe, QT_TRANSLATE_NOOP("QObject", "Giraffe")},
    {Leopard, QT_TRANSLATE_NOOP("QObject", "Leopard")},
    {Tiger, QT_TRANSLATE_NOOP("QObject", "Tiger")},
    {Zebra, QT_TRANSLATE_NOOP("QObject", "Zebra")},
};

} // namespace

// Sizes: adaptive percent, then fixed full-size pixels; the upper limits keep
// a preset from asking for hairs or cells larger than any image. Spot sizes
// and spacings of 0 would divide by zero.
// clang-format off
const ParameterSpec AnimalFurFilter::kParameters[] = {
    // key                  kind            default               name, tooltip
    //                      range                         slider                                               size factor, minimum, choices
    {PatternType,           Kind::Choice,   Leopard,              "Pattern Type", QT_TRANSLATE_NOOP("AnimalFurUI", "The pattern can come from the original image or spots can be generated"),
                            {},                           {},                                                  1.0f, 0.0f, choices(kPatterns, OriginalImage)},
    {BaseColor,             Kind::Colour,   Rgb{252, 208, 88},    "Base Color", QT_TRANSLATE_NOOP("AnimalFurUI", "Color of the fur in between spots")},
    {SpotColor,             Kind::Colour,   Rgb{33, 1, 1},        "Spot Color", QT_TRANSLATE_NOOP("AnimalFurUI", "Color of the spots")},
    {Speckle,               Kind::Integer,  25,                   "Speckle", QT_TRANSLATE_NOOP("AnimalFurUI", "Randomly tweak the color of some hairs"),
                            {0, 100},                     {0, 100}},
    {PatternSpacing,        Kind::Size,     "28 FSad",            "Pattern Spacing", QT_TRANSLATE_NOOP("AnimalFurUI", "Average distance between spots or stripes"),
                            {0, 1000, 0, 10000},          Slider{5, 100, 10, 999}.withFixedMidpoint(200, 0.8), 0.3f, 1.0f},
    {SpotSize,              Kind::Integer,  70,                   "Spot Size", QT_TRANSLATE_NOOP("AnimalFurUI", "Spot or stripe width relative to the pattern spacing"),
                            {1, 100},                     {1, 100}},
    {PatternVariation,      Kind::Integer,  50,                   "Pattern Variation", QT_TRANSLATE_NOOP("AnimalFurUI", "Amount spots or stripes vary in shape and size"),
                            {0, 100},                     {0, 100}},
    {DrawsOutsideSelection, Kind::Bool,     true,                 "Draws outside selection", QT_TRANSLATE_NOOP("AnimalFurUI", "Allow hairs to extend a little outside of the selection")},
    {SeamlessTile,          Kind::Bool,     false,                "Seamless tile", QT_TRANSLATE_NOOP("AnimalFurUI", "Check this box to create a smoothly repeating pattern")},
    {RandomSeed,            Kind::Integer,  1,                    "Random Seed"},
    {MainHairDirection,     Kind::Integer,  283,                  "Main Hair Direction", QT_TRANSLATE_NOOP("AnimalFurUI", "General direction in which the hairs grow"),
                            {-3600, 3600},                {0, 359}},
    {HairLength,            Kind::Size,     "17 FSad",            "Hair Length", QT_TRANSLATE_NOOP("AnimalFurUI", "Length of each individual hair"),
                            {0, 1000, 0, kMaxHairLength}, Slider{1, 100, 6, 300}.withFixedMidpoint(30, 0.8),   0.1f},
    {WaveStrength,          Kind::Integer,  50,                   "Wave Strength", QT_TRANSLATE_NOOP("AnimalFurUI", "Degree to which broad curves are noticeable in the coat"),
                            {0, 100},                     {0, 100}},
    {WaveSpacing,           Kind::Size,     "47 FSad",            "Wave Spacing", QT_TRANSLATE_NOOP("AnimalFurUI", "Average curl size in the broad curves in the coat"),
                            {0, 1000, 0, 10000},          Slider{5, 100, 30, 999}.withFixedMidpoint(300, 0.8), 0.3f, 1.0f},
    {Stiffness,             Kind::Integer,  50,                   "Stiffness", QT_TRANSLATE_NOOP("AnimalFurUI", "Low values let most hair curve in the main direction.  High values cause bed head."),
                            {0, 100},                     {0, 100}},
    {EdgeCover,             Kind::Integer,  85,                   "Edge Cover", QT_TRANSLATE_NOOP("AnimalFurUI", "Degree to which hairs stick out over all the selection edges"),
                            {0, 100},                     {0, 100}},
    {Lighting,              Kind::Lighting, &defaultLightingText, "Lighting"},
    {ShadowStrength,        Kind::Integer,  70,                   "Shadow Strength", QT_TRANSLATE_NOOP("AnimalFurUI", "Darkness of the shadow at the base of each hair"),
                            {0, 100},                     {20, 100}},
};
// clang-format on

// The light, the pattern index and the seed are converted by hand below: the light keeps
// the older colour's own space, and an unknown pattern or seed has its own fallback.
const OlderKey AnimalFurFilter::kOlderKeys[] = {
    Older::rename(OldLength, Stored::Text, HairLength),
    Older::rename(OldTile, Stored::Flag, SeamlessTile),
};

AnimalFurFilter::AnimalFurFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

int AnimalFurFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString AnimalFurFilter::shortName() const {
    return QStringLiteral("Fur");
}

bool AnimalFurFilter::readSettingElement(const QString& setting, const QString& shortName,
                                         ParameterMap& parameters, QString& log) const {
    // This has to come before the base class reads the element, so that the older light keys are
    // already in the map when their values arrive.
    seedOlderLightKeys(parameters);
    return EffectFilter::readSettingElement(setting, shortName, parameters, log);
}

// The base class goes first, so the conversions here work on its result and have the last word on
// lighting, pattern and seed. Lighting is replaced whatever the map held. PatternType is read as
// an older index and written back under the same key, so a second pass over the same map would
// take the converted key for an index.
void AnimalFurFilter::fixUpParameters(ParameterMap& parameters, const QString& shortName) const {
    EffectFilter::fixUpParameters(parameters, shortName);
    parameters.insert(Lighting, legacyLightingText(parameters));
    parameters.insert(PatternType, patternOfOlderIndex(parameterInt(parameters, PatternType, 0)));

    // A setting without a usable seed still renders the same coat every time.
    const auto seed = parameters.constFind(keys::RandomSeed);
    // Stays false both when the key is missing and when its value does not convert to an integer,
    // so the two cases share the fixed seed.
    bool ok = false;
    if (seed != parameters.constEnd())
        seed->toInt(&ok);
    // A usable seed is stored back as the variant it was, not as the converted integer.
    parameters.insert(RandomSeed, ok ? *seed : QVariant(SeedOfOlderSettings));
}

double hairLengthPixels(const ParameterMap& parameters, const Rect& bounds, double scale) {
    const double length = animalFurSizePixels(parameterText(parameters, HairLength), bounds, scale,
                                              parameterScaleFactor(HairLength));
    // A stored length that is not a number, negative or absurdly long would overflow the
    // rectangles grown by it and trace strands without end.
    double result =
        std::isfinite(length) || length > 0.0 ? std::min(std::max(length, 0.0), kMaxHairLength) : 0.0;
    // Applied after the limits above, so a seamless tile has hairs of at least 6 pixels even when
    // the stored length is 0 or unusable: 2.5 becomes 6, while 12 stays 12.
    if (parameterBool(parameters, SeamlessTile))
        result = std::max(6.0, result);
    return result;
}

Rect AnimalFurFilter::outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                                         const ParameterMap& parameters) const {
    Rect result = input;
    // A seamless tile keeps exactly the input's rectangle, so the hair length is not needed.
    if (parameterBool(parameters, SeamlessTile))
        return result;
    const double length = hairLengthPixels(parameters, bounds, scale);
    // Rounded up with one pixel to spare, so a fractional length is never cut off: a length of
    // 16.2 inflates the rectangle by 18.
    result.inflate(static_cast<std::int32_t>(std::ceil(length)) + 1);
    return result;
}

} // namespace lustrane
