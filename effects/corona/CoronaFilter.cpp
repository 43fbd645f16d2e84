/*
 * Describes the corona effect to the rest of the program: its identity, its parameter table, the
 * conversion of older keys, and the answers that frame a render, such as how far the result
 * reaches. The constructor hands the parameter and older-key tables to the base class, whose
 * template argument, CoronaRenderPipeline, ties the filter to its rendering. The overrides keep no
 * state and work from the parameter map and rectangles they are given, so they may be called in
 * any order. Table rows and lookups share the same key constants, so a key has to change in both
 * places together.
 */
#include "effects/corona/CoronaFilter.h"

#include "effects/frame/EffectParameterReader.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterMap.h"
#include "filter/values/ColorGradient.h"
#include "filter/values/ScaledValue.h"

#include <QColor>

#include <cmath>

namespace lustrane {

// QT_TRANSLATE_NOOP only marks a literal for the translation tools and leaves it unchanged, so the
// stored name is the untranslated source text.
const EffectIdentity CoronaFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Corona"), 3, true, "Corona", EffectGroup::Shape};

namespace {

// The two values that may be stored under kType. The kType row of the parameter table takes this
// array with kStreaky as its default, so a new type needs an entry here as well as its own code.
constexpr ParameterChoice kTypes[] = {
    {CoronaFilter::kStreaky, QT_TRANSLATE_NOOP("QObject", "Streaky"),
     QT_TRANSLATE_NOOP("CoronaUI", "Streaky mode generates long, pointed light streaks")},
    {CoronaFilter::kTurbulent, QT_TRANSLATE_NOOP("QObject", "Turbulent"),
     QT_TRANSLATE_NOOP("CoronaUI", "Turbulent mode creates complex, fiery wisps")},
};

} // namespace

// Sizes: adaptive percent, then fixed full-size pixels. Overall Opacity above
// 100 would overflow the corona's alpha.
// clang-format off
const ParameterSpec CoronaFilter::kParameters[] = {
    // key                  kind            default                 name, tooltip
    //                      range                    slider                                             size factor, minimum, choices
    {kType,                 Kind::Choice,   kStreaky,               "Corona Type", QT_TRANSLATE_NOOP("CoronaUI", "Choose the way the corona looks"),
                            {},                      {},                                                1.0f,  0.0f, choices(kTypes, kStreaky)},
    {kRadius,               Kind::Size,     "43 FSad",              "Corona Radius", QT_TRANSLATE_NOOP("CoronaUI", "Distance the glow extends from the selection"),
                            {1, 100, 5, 3000},       Slider{1, 100, 5, 3000}.withFixedMidpoint(300, 0.8), 0.5f,  1.0f},
    {kFlareWidth,           Kind::Size,     "55 FSad",              "Flare Width", QT_TRANSLATE_NOOP("CoronaUI", "Average width of streaks or puffs"),
                            {1, 100, 2, 500},        Slider{1, 100, 2, 500}.withFixedMidpoint(60, 0.8),   0.02f, 1.0f},
    {kStretch,              Kind::Integer,  0,                      "Stretch", QT_TRANSLATE_NOOP("CoronaUI", "Pull the flares toward the outer edges of the corona"),
                            {0, 100},                {0, 100}},
    {kWaver,                Kind::Integer,  29,                     "Waver", QT_TRANSLATE_NOOP("CoronaUI", "Smoothly bends the flares to the side"),
                            {0, 100},                {0, 100}},
    {kBlur,                 Kind::Integer,  15,                     "Blur", QT_TRANSLATE_NOOP("CoronaUI", "Softens the edges of the glow"),
                            {0, 100},                {0, 100}},
    {kOpacity,              Kind::Integer,  100,                    "Overall Opacity", QT_TRANSLATE_NOOP("CoronaUI", "Opacity of the entire corona"),
                            {0, 100},                {0, 100}},
    {kGradient,             Kind::Gradient, &defaultGradientText,   "Gradient Editor"},
    {kRadiateFromSelection, Kind::Bool,     false,                  "Radiate from selection", QT_TRANSLATE_NOOP("CoronaUI", "Stretches the effect from the edge of the selection rather than from a central point")},
    {kMaskSelection,        Kind::Bool,     true,                   "Mask selection", QT_TRANSLATE_NOOP("CoronaUI", "Prevents the effect from appearing inside the selection")},
    {kSeed,                 Kind::Integer,  1,                      "Random Seed", nullptr,
                            {},                      {1, 9999}},
    {kOffsetCenter,         Kind::Bool,     false,                  "Offset Corona center", QT_TRANSLATE_NOOP("CoronaUI", "Offsets the central point from which the corona radiates; enabled only when Radiate from Selection is cleared")},
    {kHorizontalOffset,     Kind::Size,     "0 FSad",               "Horizontal Offset", QT_TRANSLATE_NOOP("CoronaUI", "Offset the center of the corona horizontally left (negative) or right (positive)"),
                            {-100, 100, -200, 200},  {-100, 100, -200, 200},                            0.4f},
    {kVerticalOffset,       Kind::Size,     "0 FSad",               "Vertical Offset", QT_TRANSLATE_NOOP("CoronaUI", "Offset the center of the corona vertically up (negative) or down (positive)"),
                            {-100, 100, -200, 200},  {-100, 100, -200, 200},                            0.4f},
};
// clang-format on

const OlderKey CoronaFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
    Older::upgrade(Conversion::Gradient, kGradient),
};

// The tables are passed by reference to static arrays; the filter adds no members of its own.
CoronaFilter::CoronaFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// Stops lie on a scale from 0 to 65536, so 22784 is about 35% of the way and 40192 about 61%.
// Opacity is full up to 40192 and falls to zero at 65536. The parameter table holds this
// function's address, not a finished string.
QString CoronaFilter::defaultGradientText() {
    ColorGradient gradient;
    gradient.setColorStop(0, {VTColor::fromQColor(QColor(253, 2, 2)), 32768});
    gradient.setColorStop(22784, {VTColor::fromQColor(QColor(254, 135, 0)), 32768});
    gradient.setColorStop(40192, {VTColor::fromQColor(QColor(246, 254, 0)), 32768});
    gradient.setOpacityStop(0, {65536, 32768});
    gradient.setOpacityStop(40192, {65536, 35234});
    gradient.setOpacityStop(65536, {0, 32768});
    ColorGradientRecord record;
    // The default takes the same text form as a stored gradient, because CoronaColorTable::build
    // parses the setting with ColorGradientRecord::fromString.
    gradient.toRecord(record);
    return record.toString();
}

// The layer code is ignored: the mode depends on the mask setting alone.
int CoronaFilter::outputLayerMode(int, const ParameterMap& parameters) const {
    // 2 when "Mask selection" is on.
    return parameterBool(parameters, kMaskSelection) ? 2 : 1;
}

QString CoronaFilter::shortName() const {
    return QStringLiteral("Corona");
}

// Grows the input by one margin on all four sides, whatever the type, the offsets or the stretch.
Rect CoronaFilter::outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                                      const ParameterMap& parameters) const {
    const EffectParameterReader read(parameters, bounds, scale);
    const float radius = read.size(kRadius);
    const float blur = percentToPixels(bounds, float(scale), 0.005f, read.integer(kBlur));
    // The blur is rounded up before it is tripled and the sum is rounded up again, so a fraction
    // can only widen the margin. With a radius of 40.2 and a blur of 2.5 this is ceil(40.2 + 9) +
    // 6 = 56 pixels.
    const int margin = static_cast<int>(std::ceil(double(radius) + 3.0 * std::ceil(double(blur)))) + 6;
    return input.inflated(margin);
}

} // namespace lustrane
