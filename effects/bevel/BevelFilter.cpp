/*
 * Describes the bevel effect as data and computes how far its output reaches past its input. The
 * constructor hands the parameter table and the table of older keys to the base class.
 * outputRectForInput later reads placement, smoothness and width from a parameter map by the same
 * keys that the table declares, so a key, its kind and its reader have to change together. The
 * methods here keep no state: their results follow from their arguments alone.
 */
#include "effects/bevel/BevelFilter.h"

#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/BevelCurve.h"
#include "filter/values/ScaledValue.h"
#include "filter/values/VTColorText.h"
#include "render/ParameterScaleFactor.h"
#include "renderkit/shading/LightingValue.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

// QT_TRANSLATE_NOOP only marks the name for the translation files and leaves the English text in
// place. A lookup has to use the same "QObject" context to find the translation.
const EffectIdentity BevelFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Bevel"), 1, true, "Bevel", EffectGroup::Shape};

namespace {
// The parameter table takes this function's address as the default for kLighting, where other rows
// hold a literal value.
QString defaultLightingText() {
    LightingValue light;
    // Has to come before toString, so that the text describes the default light.
    light.setDefaults();
    return light.toString();
}

// Each entry pairs the code that is kept as the parameter's value with its texts. Names and
// tooltips are marked under different contexts, "QObject" and "BevelUI", so moving a text between
// them loses its translation.
constexpr ParameterChoice kPlacements[] = {
    {BevelFilter::kInside, QT_TRANSLATE_NOOP("QObject", "Inside Selection"),
     QT_TRANSLATE_NOOP("BevelUI", "Draws bevel inside selection edge")},
    {BevelFilter::kOutside, QT_TRANSLATE_NOOP("QObject", "Outside Selection"),
     QT_TRANSLATE_NOOP("BevelUI", "Draws bevel outside selection edge")},
};
// These entries give a code and a name but no tooltip. kNoSurface is listed like the others
// because it is also the default that the table passes to choices.
constexpr ParameterChoice kSurfaces[] = {
    {BevelFilter::kNoSurface, QT_TRANSLATE_NOOP("QObject", "None")},
    {BevelFilter::kPits, QT_TRANSLATE_NOOP("QObject", "Pits")},
    {BevelFilter::kLumps, QT_TRANSLATE_NOOP("QObject", "Lumps")},
    {BevelFilter::kRough, QT_TRANSLATE_NOOP("QObject", "Rough")},
};
} // namespace

// Sizes: adaptive percent, then fixed full-size pixels. The render keeps the
// width at 1.5 pixels or more on its own, measured on the shape; bumps closer
// than a pixel would make no texture.
// clang-format off
const ParameterSpec BevelFilter::kParameters[] = {
    // key           kind              default               name, tooltip
    //               range                 slider                                              size factor, minimum, choices
    {kWidth,         Kind::Size,       "50 FSad",            "Bevel Width", QT_TRANSLATE_NOOP("BevelUI", "Width of the bevel at the selection edge"),
                     {0, 1000, 0, 100000}, Slider{1, 100, 3, 1000}.withFixedMidpoint(80, 0.8), 0.1f},
    {kHeight,        Kind::Integer,    50,                   "Bevel Height", QT_TRANSLATE_NOOP("BevelUI", "Amount the selection appears to swell out of the screen"),
                     {0, 100},             {1, 100}},
    {kSmoothness,    Kind::Number,     10.0,                 "Smoothness", QT_TRANSLATE_NOOP("BevelUI", "Smoothes away wrinkles and ridges"),
                     {0, 100},             {0, 100}},
    {kRoundCorners,  Kind::Integer,    0,                    "Round Corners", QT_TRANSLATE_NOOP("BevelUI", "Rounds the corners of the original selection or object"),
                     {0, 100},             {0, 100}},
    {kPlacement,     Kind::Choice,     kInside,              "Bevel Placement", QT_TRANSLATE_NOOP("BevelUI", "Draws bevel inside or outside the selection edge"),
                     {},                   {},                                                 1.0f, 0.0f, choices(kPlacements, kInside)},
    {kDarken,        Kind::Integer,    0,                    "Darken Deep Areas", QT_TRANSLATE_NOOP("BevelUI", "Darkens low-lying areas of the bevel, useful for carve effects"),
                     {0, 100},             {0, 100}},
    {kShadeInterior, Kind::Bool,       true,                 "Shade interior", QT_TRANSLATE_NOOP("BevelUI", "Darkens the non-bevelled part of the selection")},
    {kSurface,       Kind::Choice,     kNoSurface,           "Surface", QT_TRANSLATE_NOOP("BevelUI", "Specified the type of bumpy texture to add to the surface"),
                     {},                   {},                                                 1.0f, 0.0f, choices(kSurfaces, kNoSurface)},
    {kBumpDepth,     Kind::Integer,    25,                   "Bump Depth", QT_TRANSLATE_NOOP("BevelUI", "Depth of the surface bumps"),
                     {0, 100},             {1, 100}},
    {kBumpSpacing,   Kind::Size,       "40 FSad",            "Bump Spacing", QT_TRANSLATE_NOOP("BevelUI", "Spacing between the surface bumps"),
                     {0, 1000, 0, 50000},  Slider{1, 100, 3, 1000}.withFixedMidpoint(80, 0.8), 0.1f, 1.0f},
    {kLighting,      Kind::Lighting,   &defaultLightingText, "Lighting"},
    {kShadowColor,   Kind::Colour,     Rgb{0, 0, 0},         "Shadow Color", QT_TRANSLATE_NOOP("BevelUI", "Color of the shadow")},
    {kProfile,       Kind::BevelCurve, &defaultBevelCurveText, "Bevel Profile"},
    {kSeed,          Kind::Integer,    1,                    "Random Seed"},
};
// clang-format on

const OlderKey BevelFilter::kOlderKeys[] = {
    Older::upgrade(Conversion::Lighting, kLighting),
    Older::upgrade(Conversion::Bevel, kProfile),
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
    Older::rename(kLegacyFill, Stored::Flag, kShadeInterior, true),
};

// Every key that kOlderKeys converts to, namely kLighting, kProfile, kSeed and kShadeInterior, is
// also a row of kParameters. Removing such a row means revisiting its conversion too.
BevelFilter::BevelFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// The answer is the same for every code and every setting, so changing a parameter cannot change
// the mode.
int BevelFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString BevelFilter::shortName() const {
    // Unlike the name in kIdentity, this text is not marked for translation.
    return QStringLiteral("Bevel");
}

// The image is in full-size pixels and the input in render pixels, so the image is divided by the
// scale before the two sizes are compared: at scale 4, a 4000 by 3000 image matches a 1000 by 750
// input, which is then returned as it is.
Rect BevelFilter::outputRectForInput(const Rect& input, const Rect& image, double scale,
                                     const ParameterMap& parameters) const {
    Rect out = input;
    // The value is the choice's code as an integer. Anything other than kOutside leaves the
    // rectangle ungrown.
    const int placement = parameters.value(kPlacement).toInt();
    // A whole-image input has no outside to grow into.
    if (input.sameSize(image.scaledRounded(1.0 / scale)) || placement != kOutside)
        return out;
    const double smoothness = parameters.value(kSmoothness).toDouble();
    // Adaptive widths are measured on the whole image here, and the result is in render pixels,
    // the unit of the rectangle being grown.
    const float width = scaledValueToPixels(image, static_cast<float>(scale), parameterScaleFactor(kWidth),
                                            parseScaledValue(parameters.value(kWidth).toString()));
    // Smoothness adds no margin up to 20, then rises evenly to full effect at 100: the default 10
    // gives 0, 60 gives 0.5 and 100 gives 1.
    const float g = static_cast<float>(std::clamp((smoothness - 20.0) / 80.0, 0.0, 1.0));
    const float blur = 0.35f * width * g;
    // Width and blur reach are rounded up separately, with one more pixel on top. A width of 40 at
    // smoothness 60 has a blur of 7, so the margin is 40 + 21 + 1 = 62; at smoothness 20 or less
    // it is 41.
    const double margin = std::ceil(width) + std::ceil(3.0 * static_cast<double>(blur)) + 1.0;
    // The margin is already a whole number, so the cast drops no fraction.
    out.inflate(static_cast<std::int32_t>(margin));
    return out;
}

} // namespace lustrane
