/*
 * Holds the fixed description of the drip effect and works out how far its result hangs below the
 * input. The constructor hands the parameter table and the conversions of older keys to the base
 * class. DripSettings::read reads the same size keys again for the render, and both paths take
 * their margin from bottomMargin, so the rectangle reported here and the area the shape is built
 * over follow one formula. Nothing here draws, and the class adds no state to its base.
 */
#include "effects/drip/DripFilter.h"

#include "effects/frame/EffectParameterReader.h"
#include "filter/ParameterKeys.h"
#include "renderkit/shading/LightingValue.h"

#include <cmath>

namespace lustrane {

// QT_TRANSLATE_NOOP only marks the name for the translation tools and leaves the literal
// unchanged, so the translation has to be looked up where the name is shown, in the same context.
const EffectIdentity DripFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Drip"), 4, true, "Drip", EffectGroup::Shape};

// The parameter table refers to this function instead of repeating the text, so the default of
// kLighting has a single source.
QString DripFilter::defaultLightingText() {
    return LightingValue::whiteLightText(127.0, 63.0, 50.0, 60.0);
}

// Sizes: adaptive percent, then fixed full-size pixels. The widths are cell
// sizes of the noise and the drips' slots: at least a pixel. The upper limits
// keep a preset from asking for margins of any size.
// clang-format off
const ParameterSpec DripFilter::kParameters[] = {
    // key            kind              default                 name, tooltip
    //                range                  slider                                              size factor, minimum
    {kDripLength,     Kind::Size,       "20 FSad",              "Drip Length", QT_TRANSLATE_NOOP("DripUI", "Maximum length of the drips"),
                      {0, 100, 0, 5000},     Slider{0, 100, 0, 5000}.withFixedMidpoint(500, 0.8),  0.4f},
    {kWidth,          Kind::Size,       "20 FSad",              "Width", QT_TRANSLATE_NOOP("DripUI", "Maximum width of the drips"),
                      {0.1, 100, 1, 2000},   Slider{5, 100, 2, 600}.withFixedMidpoint(60, 0.8),    0.1f,  1.0f},
    {kDensity,        Kind::Integer,    33,                     "Density", QT_TRANSLATE_NOOP("DripUI", "Controls the number of drips being rendered"),
                      {0, 100},              {0, 100}},
    {kTaper,          Kind::Integer,    50,                     "Taper", QT_TRANSLATE_NOOP("DripUI", "Amount the drips thin as they move down"),
                      {0, 100},              {0, 100}},
    {kDribble,        Kind::Integer,    20,                     "Dribble", QT_TRANSLATE_NOOP("DripUI", "Amount of variation in the drip shape"),
                      {0, 100},              {0, 100}},
    {kSeed,           Kind::Integer,    1,                      "Random Seed"},
    {kMeltLength,     Kind::Size,       "10 FSad",              "Melt Length", QT_TRANSLATE_NOOP("DripUI", "Maximum amount the selection will be stretched downward"),
                      {0, 100, 0, 5000},     Slider{0, 100, 0, 3000}.withFixedMidpoint(500, 0.8),  0.3f},
    {kRippleWidth,    Kind::Size,       "30 FSad",              "Ripple Width", QT_TRANSLATE_NOOP("DripUI", "Size of the wavy variations"),
                      {0.1, 100, 1, 2000},   Slider{1, 100, 10, 800}.withFixedMidpoint(100, 0.8),  0.15f, 1.0f},
    {kPooling,        Kind::Integer,    23,                     "Pooling", QT_TRANSLATE_NOOP("DripUI", "Amount the image collects at the bottom"),
                      {0, 100},              {0, 100}},
    {kLighting,       Kind::Lighting,   &defaultLightingText,   "Lighting"},
    {kShadowStrength, Kind::Integer,    70,                     "Shadow Strength", QT_TRANSLATE_NOOP("DripUI", "The strength of the shading"),
                      {0, 100},              {0, 100}},
    {kShadowColor,    Kind::Colour,     Rgb{0, 0, 0},           "Shadow Color", QT_TRANSLATE_NOOP("DripUI", "The color of the shading")},
    {kCoverage,       Kind::Integer,    70,                     "Lighting Coverage", QT_TRANSLATE_NOOP("DripUI", "How far the shading goes up the drip"),
                      {0, 100},              {0, 100}},
};
// clang-format on

const OlderKey DripFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
    Older::upgrade(Conversion::Lighting, kLighting),
};

DripFilter::DripFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// Both arguments are ignored: the mode is the same for every set of parameters.
int DripFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString DripFilter::shortName() const {
    return QStringLiteral("Drip");
}

int DripFilter::bottomMargin(float melt, float ripple, float length, float width) {
    int grow = 0;
    // The ripple is at least a pixel wide, so it would add rows even without a melt; it counts
    // only while something melts. With neither melt nor drips the margin is 0.
    if (melt > 0.0f)
        grow += static_cast<int>(std::ceil(melt + ripple));
    // Each part is rounded up by itself. Melt 10.5, ripple 30, length 20.25 and width 5 give 41 +
    // 31 = 72 rows, where rounding the sum of 70.75 once would give 71.
    if (length > 0.0f)
        grow += static_cast<int>(std::ceil(length + 2.0f * width));
    return grow;
}

Rect DripFilter::outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                                    const ParameterMap& parameters) const {
    const EffectParameterReader read(parameters, bounds, scale);
    Rect out = input;
    // Moving only the bottom edge keeps the input's origin and width. A drip that could leave the
    // shape sideways or upwards would need the other edges widened here and in dripShapeArea.
    out.bottom += bottomMargin(read.size(kMeltLength), read.size(kRippleWidth), read.size(kDripLength),
                               read.size(kWidth));
    return out;
}

} // namespace lustrane
