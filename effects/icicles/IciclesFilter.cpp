/*
 * Describes the Icicles filter to the rest of the program: its identity, its parameters with their
 * defaults and ranges, the conversion of older settings, and the space its output needs. The
 * constructor passes the code and both tables to the base class, which is tied to the Icicles
 * render pipeline. Older seed and shading keys are mapped onto the present ones, so the render has
 * to know only the new keys. The output rectangle is worked out from the same parameter map,
 * before any icicle is placed.
 */
#include "effects/icicles/IciclesFilter.h"

#include "effects/frame/EffectParameterReader.h"
#include "filter/ParameterKeys.h"
#include "renderkit/shading/LightingValue.h"

#include <cmath>

namespace lustrane {

// QT_TRANSLATE_NOOP only marks the name for the translation tools and leaves the literal as it is;
// translating it is up to the code that shows it.
const EffectIdentity IciclesFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Icicles"), 10, true, "Icicles", EffectGroup::Shape};

// The parameter table stores this function's address rather than its text, so no QString has to be
// built while the static table is set up.
QString IciclesFilter::defaultLightingText() {
    return LightingValue::whiteLightText(160.0, 60.0, 50.0, 80.0);
}

// Sizes: adaptive percent, then fixed full-size pixels. A Width under a pixel
// draws no icicles (the render checks it), so it has no minimum here.
// clang-format off
const ParameterSpec IciclesFilter::kParameters[] = {
    // key              kind              default                 name, tooltip
    //                  range                slider                                              size factor
    {kMaximumLength,    Kind::Size,       "39 FSad",              "Maximum Length", QT_TRANSLATE_NOOP("IciclesUI", "Icicles grow up to this length"),
                        {0, 100, 0, 5000},   Slider{0, 100, 0, 4000}.withFixedMidpoint(500, 0.8), 0.8f},
    {kWidth,            Kind::Size,       "41 FSad",              "Width", QT_TRANSLATE_NOOP("IciclesUI", "Average width of icicles and lump size for ice sheet"),
                        {0, 100, 0, 2000},   Slider{1, 100, 10, 800}.withFixedMidpoint(80, 0.8),  0.1f},
    {kDensity,          Kind::Integer,    48,                     "Density", QT_TRANSLATE_NOOP("IciclesUI", "Controls the number of icicles being rendered"),
                        {0, 100},            {0, 100}},
    {kPointedness,      Kind::Integer,    75,                     "Pointedness", QT_TRANSLATE_NOOP("IciclesUI", "Sharpness of the tips of the icicles"),
                        {0, 100},            {0, 100}},
    {kRegularity,       Kind::Integer,    12,                     "Icicle Regularity", QT_TRANSLATE_NOOP("IciclesUI", "The regularity of the length, width and spacing of the icicles"),
                        {0, 100},            {0, 100}},
    {kIceHeight,        Kind::Size,       "16 FSad",              "Ice Height", QT_TRANSLATE_NOOP("IciclesUI", "Length of the sheet of ice starting from the bottom of the selection"),
                        {0, 100, 0, 2000},   Slider{1, 100, 5, 500}.withFixedMidpoint(100, 0.8),  0.3f},
    {kEntireSelection,  Kind::Bool,       false,                  "Ice on entire selection", QT_TRANSLATE_NOOP("IciclesUI", "Renders a sheet of ice on the entire selection")},
    {kIceColor,         Kind::Colour,     Rgb{203, 217, 227},     "Ice Color", QT_TRANSLATE_NOOP("IciclesUI", "Color the ice is tinted")},
    {kOpacity,          Kind::Integer,    20,                     "Opacity", QT_TRANSLATE_NOOP("IciclesUI", "Makes the ice less transparent"),
                        {0, 100},            {0, 100}},
    {kRefraction,       Kind::Integer,    75,                     "Refraction", QT_TRANSLATE_NOOP("IciclesUI", "Controls the distortion of the background image showing through the ice"),
                        {0, 100},            {0, 100}},
    {kSeed,             Kind::Integer,    1,                      "Random Seed"},
    {kLighting,         Kind::Lighting,   &defaultLightingText,   "Lighting"},
    {kShadowStrength,   Kind::Integer,    100,                    "Shadow Strength", QT_TRANSLATE_NOOP("IciclesUI", "The strength of the shading"),
                        {0, 100},            {0, 100}},
    {kShadowColor,      Kind::Colour,     Rgb{9, 46, 101},        "Shadow Color", QT_TRANSLATE_NOOP("IciclesUI", "The color of the shading")},
};
// clang-format on

const OlderKey IciclesFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
    Older::rename(kLegacyShadowStrength, Stored::Unseeded, kShadowStrength),
    Older::rename(kLegacyShadowColor, Stored::Unseeded, kShadowColor),
    Older::upgrade(Conversion::Lighting, kLighting),
};

// The tables are passed whole, so a new parameter or older key needs a row there and no change
// here.
IciclesFilter::IciclesFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// The answer is the same for every code and every set of parameters, so both arguments are
// ignored.
int IciclesFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString IciclesFilter::shortName() const {
    return QStringLiteral("Icicles");
}

// The bounds give adaptive sizes their basis and the scale brings them to render pixels. The
// length is rounded up, as placeIcicles does with an icicle's length cap: 12.25 adds 13 rows. The
// top and the sides stay as they are, because placeIcicles keeps each icicle within the columns of
// its run.
Rect IciclesFilter::outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                                       const ParameterMap& parameters) const {
    const EffectParameterReader read(parameters, bounds, scale);
    Rect out = input;
    out.bottom += static_cast<std::int32_t>(std::ceil(double(read.size(kMaximumLength))));
    return out;
}

} // namespace lustrane
