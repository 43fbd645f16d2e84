/*
 * Describes a bevelled metal effect to the filter framework: its parameter table with defaults and
 * ranges, the conversions from older stored settings, and how far the output grows past the input.
 * The constructor hands both tables to the base class, and defineParameters adds one size factor
 * that has no row. No pixel is touched here: ChromeSettings::read fetches the stored values by the
 * same keys, and the stages of ChromeRenderPipeline do the drawing. Whether the bevel may go
 * outside, and by what margin, is decided both here and in ChromeSettings::read, so a change to
 * one needs the same change in the other.
 */
#include "effects/chrome/ChromeFilter.h"

#include "filter/values/BevelCurve.h"
#include "filter/ParameterKeys.h"
#include "filter/values/ScaledValue.h"
#include "render/ParameterScaleFactor.h"
#include "renderkit/reflection/ReflectionMapValue.h"
#include "renderkit/shading/BevelHeightMap.h"
#include "renderkit/shading/LightingValue.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

const EffectIdentity ChromeFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Chrome"), 2, true, "Chrome", EffectGroup::Shape};

namespace {
// Written by the value class itself, so the default has the text form that ChromeSettings::read
// hands back to LightingValue::fromString.
QString defaultLightingText() {
    LightingValue light;
    light.setDefaults();
    return light.toString();
}

// The table row takes the address of this function, as it does for the lighting and the profile,
// because the default is a composed text and not a literal.
QString defaultReflectionText() {
    return factoryReflectionMapText(ReflectionMapValue::kModeFromFile, 50.0, 50.0,
                                    QStringLiteral("Indoor - Office Space.jpg"));
}

// The settings hold the code and the render compares with the code; the texts are only marked for
// translation. Rewording a label is therefore harmless, while changing a code would orphan the
// settings already stored with it.
constexpr ParameterChoice kPlacements[] = {
    {ChromeFilter::kInside, QT_TRANSLATE_NOOP("QObject", "Inside Selection"),
     QT_TRANSLATE_NOOP("ChromeUI", "Draws bevel inside selection edge")},
    {ChromeFilter::kOutside, QT_TRANSLATE_NOOP("QObject", "Outside Selection"),
     QT_TRANSLATE_NOOP("ChromeUI", "Draws bevel outside selection edge")},
};
// kNoSurface decides more than the texture: with it ChromeSettings::read measures distances that
// the tasks can use as they stand. Any other code that reaches the render goes on to
// applyBevelTexture.
constexpr ParameterChoice kSurfaces[] = {
    {ChromeFilter::kNoSurface, QT_TRANSLATE_NOOP("QObject", "None")},
    {ChromeFilter::kPits, QT_TRANSLATE_NOOP("QObject", "Pits")},
    {ChromeFilter::kLumps, QT_TRANSLATE_NOOP("QObject", "Lumps")},
    {ChromeFilter::kRough, QT_TRANSLATE_NOOP("QObject", "Rough")},
};
} // namespace

// Sizes: adaptive percent, then fixed full-size pixels. The render keeps the
// width at 1.5 pixels or more on its own; bumps closer than a pixel would
// make no texture.
// clang-format off
const ParameterSpec ChromeFilter::kParameters[] = {
    // key           kind              default                  name, tooltip
    //               range                 slider                                              size factor, minimum, choices
    {kWidth,         Kind::Size,       "50 FSad",               "Bevel Width", QT_TRANSLATE_NOOP("ChromeUI", "Width of the bevel at the selection edge"),
                     {0, 1000, 0, 100000}, Slider{1, 100, 3, 1000}.withFixedMidpoint(80, 0.8), 0.1f},
    {kHeight,        Kind::Integer,    50,                      "Bevel Height", QT_TRANSLATE_NOOP("ChromeUI", "Amount the selection appears to swell out of the screen"),
                     {0, 100},             {1, 100}},
    {kSmoothness,    Kind::Number,     10.0,                    "Smoothness", QT_TRANSLATE_NOOP("ChromeUI", "Smoothes away wrinkles and ridges"),
                     {0, 100},             Slider{0, 100}.withStep(0.01)},
    {kRoundCorners,  Kind::Integer,    0,                       "Round Corners", QT_TRANSLATE_NOOP("ChromeUI", "Rounds the corners of the original selection or object"),
                     {0, 100},             {0, 100}},
    {kPlacement,     Kind::Choice,     kInside,                 "Bevel Placement", QT_TRANSLATE_NOOP("ChromeUI", "Draws bevel inside or outside the selection edge"),
                     {},                   {},                                                 1.0f, 0.0f, choices(kPlacements, kInside)},
    {kSurface,       Kind::Choice,     kNoSurface,              "Surface", QT_TRANSLATE_NOOP("ChromeUI", "Specified the type of bumpy texture to add to the surface"),
                     {},                   {},                                                 1.0f, 0.0f, choices(kSurfaces, kNoSurface)},
    {kBumpDepth,     Kind::Integer,    25,                      "Bump Depth", QT_TRANSLATE_NOOP("ChromeUI", "Depth of the surface bumps"),
                     {0, 100},             {1, 100}},
    {kBumpSpacing,   Kind::Size,       "40 FSad",               "Bump Spacing", QT_TRANSLATE_NOOP("ChromeUI", "Spacing between the surface bumps"),
                     {0, 1000, 0, 50000},  Slider{1, 100, 3, 1000}.withFixedMidpoint(80, 0.8), 0.1f, 1.0f},
    {kLighting,      Kind::Lighting,   &defaultLightingText,    "Lighting"},
    {kTintAmount,    Kind::Integer,    0,                       "Tint Amount", QT_TRANSLATE_NOOP("ChromeUI", "Amount to color the surface with the Tint Color"),
                     {0, 100},             {0, 100}},
    {kTintColor,     Kind::Colour,     Rgb{255, 251, 126},      "Tint Color", QT_TRANSLATE_NOOP("ChromeUI", "Base color of the metal, like yellow for gold")},
    {kReflectionMap, Kind::Text,       &defaultReflectionText,  "Reflection Map"},
    {kProfile,       Kind::BevelCurve, &defaultBevelCurveText,  "Bevel Profile"},
    {kSeed,          Kind::Integer,    1,                       "Random Seed"},
};
// clang-format on

namespace {
// Its keys, then what a setting without the flags had.
constexpr OlderReflectionKeys kOlderReflection{ChromeFilter::kLegacyReflection,
                                               ChromeFilter::kLegacyReflectionFile,
                                               ChromeFilter::kLegacyReflectionStrength,
                                               ChromeFilter::kLegacyReflectionBlur,
                                               ChromeFilter::kLegacyFactoryMap,
                                               true,
                                               true};
} // namespace

// Each row leads from an older key, or an older form of the same key, to a key of kParameters. The
// 10.0 in the last row repeats the default of the kSmoothness row but is not tied to it: a new
// default there leaves older settings at 10.
const OlderKey ChromeFilter::kOlderKeys[] = {
    Older::upgrade(Conversion::Lighting, kLighting),
    Older::upgrade(Conversion::Bevel, kProfile),
    Older::reflectionMap(kOlderReflection, kReflectionMap),
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
    // An older setting that never wrote its smoothness had the default one.
    Older::rename(kLegacySmoothness, Stored::Number, kSmoothness, 10.0),
};

// Both tables are static members, so they outlive every filter object built from them.
ChromeFilter::ChromeFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// The base call defines the rows of the table. The blur of the reflection map is a size under a
// key of its own, without a row, so its factor has to be registered separately.
void ChromeFilter::defineParameters() {
    EffectFilter::defineParameters();
    registerReflectionMapBlurScale();
}

int ChromeFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString ChromeFilter::shortName() const {
    return QStringLiteral("Chrome");
}

// Shared by outputRectForInput and ChromeSettings::read. The widths passed in can differ for an
// adaptive size: the first works from the image's size alone, the second from the measured shape.
// The two margins need not be equal, which is why the render intersects its clip with the output
// rectangle.
int ChromeFilter::outsideMargin(float width, double smoothness) {
    return bevelOutsideMargin(width, smoothness);
}

// scale counts full-size pixels per render pixel, so the image is shrunk by its inverse before the
// comparison: an image of 2000 by 1000 at scale 2 is compared as 1000 by 500. An input of that
// size is returned unchanged even for an outside bevel, matching ChromeSettings::read, which turns
// the placement to inside in that case.
Rect ChromeFilter::outputRectForInput(const Rect& input, const Rect& image, double scale,
                                      const ParameterMap& parameters) const {
    Rect out = input;
    const int placement = parameters.value(kPlacement).toInt();
    // A whole-image input has no outside to grow into.
    if (input.sameSize(image.scaledRounded(1.0 / scale)) || placement != kOutside)
        return out;
    const double smoothness = parameters.value(kSmoothness).toDouble();
    // In render pixels, since the rectangle being inflated is in render pixels too. The factor
    // comes from the kWidth row of the table.
    const float width = scaledValueToPixels(image, static_cast<float>(scale), parameterScaleFactor(kWidth),
                                            parseScaledValue(parameters.value(kWidth).toString()));
    out.inflate(outsideMargin(width, smoothness));
    return out;
}

} // namespace lustrane
