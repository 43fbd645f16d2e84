/*
 * Describes the Diamond Plate effect to the host through static tables: its identity, its
 * parameters with defaults and ranges, and the conversions that bring older settings up to date.
 * The constructor hands the tables to the base class, and defineParameters then registers what
 * they hold plus one scale for the reflection map. No pixels are touched here; rendering belongs
 * to the pipeline named in the base class.
 */
#include "effects/diamondplate/DiamondPlateFilter.h"

#include "filter/ParameterKeys.h"
#include "renderkit/reflection/ReflectionMapValue.h"
#include "renderkit/shading/LightingValue.h"

namespace lustrane {

// QT_TRANSLATE_NOOP only marks the name for the translation tools and leaves the literal as it is.
// A lookup of the translated name has to use the same "QObject" context.
const EffectIdentity DiamondPlateFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Diamond Plate"), 20, true, "DiamondPlate", EffectGroup::Texture};

namespace {

// The parameter table holds this function's address, not its result, so the text is made when the
// default is asked for and not while the static table is set up.
QString defaultLightingText() {
    return LightingValue::whiteLightText(90.0, 60.0, 80.0, 80.0);
}

// Passed to the table by address as well. The mode says that the map comes from a file, so the
// file name given here has to go with kModeFromFile.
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

namespace {
// Its keys, then what a setting without the flags had.
constexpr OlderReflectionKeys kOlderReflection{DiamondPlateFilter::kLegacyReflection,
                                               DiamondPlateFilter::kLegacyReflectionFile,
                                               DiamondPlateFilter::kLegacyReflectionStrength,
                                               DiamondPlateFilter::kLegacyReflectionBlur,
                                               DiamondPlateFilter::kLegacyFactoryMap,
                                               true,
                                               true};
} // namespace

// Most rows move one old key to a current one, and the Stored value says in which form the old
// setting was kept. The reflection row differs: it folds the separate old values for map, file,
// strength and blur into the single text under kReflectionMap. The lighting row names no old key,
// as its value is converted under the key it already has. A current key that gets a new code needs
// a row here, or settings saved under the old code lose that value.
const OlderKey DiamondPlateFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
    Older::rename(kLegacyTile, Stored::Flag, kSeamless),
    Older::rename(kLegacyFillColor, Stored::Text, kMetalColor),
    Older::rename(kLegacyOrientation, Stored::Integer, kOrientation),
    Older::reflectionMap(kOlderReflection, kReflectionMap),
    Older::upgrade(Conversion::Lighting, kLighting),
};

// The body is empty because the tables carry the definitions; a new parameter is added as a row,
// not here.
DiamondPlateFilter::DiamondPlateFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// The blur scale of the reflection map is not a row of the table, so it takes a call of its own.
// Without the base call the rows themselves would not be defined.
void DiamondPlateFilter::defineParameters() {
    EffectFilter::defineParameters();
    registerReflectionMapBlurScale();
}

// The answer is the same for any code and any parameters, so both arguments are ignored.
int DiamondPlateFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// Not translated, and spelled as in kIdentity; keep the two alike.
QString DiamondPlateFilter::shortName() const {
    return QStringLiteral("DiamondPlate");
}

} // namespace lustrane
