/*
 * Describes the Backlight effect to the rest of the program: its identity, its parameters with
 * defaults and ranges, and how the keys of older settings map to today's. The constructor hands
 * the code and both tables to the base class, which is tied to the render pipeline. No pixels are
 * drawn here; the one calculation on an image's geometry, the output rectangle, is left to the
 * settings reader.
 */
#include "effects/backlight/BacklightFilter.h"

#include "effects/backlight/BacklightSettings.h"
#include "effects/frame/CompoundValueText.h"
#include "filter/values/ColorGradient.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ScaledValue.h"
#include "renderkit/values/DistanceDirectionValue.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

const EffectIdentity BacklightFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Backlight"), 0, true, "Backlight", EffectGroup::Shape};

namespace {

// Converts to 16.16 fixed point, rounding to nearest: 0.5 becomes 32768, one third 21845 and two
// thirds 43691.
std::int32_t fixed(double x) {
    return static_cast<std::int32_t>(std::floor(x * 65536.0 + 0.5));
}

// The light goes straight up by 1 %.
QString defaultInPreviewText() {
    // An adaptive distance makes the default shift grow with the image, where a fixed one would be
    // lost on a large image.
    DistanceDirectionValue towards;
    towards.direction = 270.0;
    towards.distance = ScaledValue(ScaledValue::kAdaptive, 1.0);
    return distanceDirectionToString(towards);
}

// A choice is identified by its four-character code, and the texts are for display only.
// QT_TRANSLATE_NOOP merely marks a text for translation and leaves it in the source language;
// names and tooltips belong to different contexts, so a lookup must use the matching one.
constexpr ParameterChoice kDrawingModes[] = {
    {BacklightFilter::kOutline, QT_TRANSLATE_NOOP("QObject", "Outline"),
     QT_TRANSLATE_NOOP("BacklightUI", "Projects light through the selection outline")},
    {BacklightFilter::kFill, QT_TRANSLATE_NOOP("QObject", "Fill"),
     QT_TRANSLATE_NOOP("BacklightUI", "Projects light through the full selection")},
};

} // namespace

// Sizes: adaptive percent, then fixed full-size pixels. Slices below 2 would
// divide by zero; the sizes' upper limits keep a preset from asking for an
// image of any size.
// clang-format off
const ParameterSpec BacklightFilter::kParameters[] = {
    // key         kind                     default                name, tooltip
    //             range              slider                                   size factor, minimum, choices
    {kInPreview,   Kind::DistanceDirection, &defaultInPreviewText, "Backlight In-Preview", nullptr,
                   {0, 100, 0, 5000}, {0, 100, 0, 999}},
    {kExpand,      Kind::Integer,           100,                   "Expand", QT_TRANSLATE_NOOP("BacklightUI", "Perspective expansion"),
                   {0, 200},          {0, 200}},
    {kDrawingMode, Kind::Choice,            kOutline,              "Drawing Mode", QT_TRANSLATE_NOOP("BacklightUI", "Choose how light is projected"),
                   {},                {},                                      1.0f,  0.0f, choices(kDrawingModes, kFill)},
    {kSlices,      Kind::Integer,           100,                   "Slices", QT_TRANSLATE_NOOP("BacklightUI", "Number of discrete slices to draw; 100 gives full coverage"),
                   {2, 100},          {2, 100}},
    {kBlur,        Kind::Size,              "0 FSad",              "Blur", QT_TRANSLATE_NOOP("BacklightUI", "Blurs the projected colors"),
                   {0, 100, 0, 500},  Slider{0, 100, 0, 10}.withFixedStep(0.5), 0.01f},
    {kStreaks,     Kind::Integer,           50,                    "Streaks", QT_TRANSLATE_NOOP("BacklightUI", "Varies the opacity of the projected light to make streaks"),
                   {0, 100},          {3, 100}},
    {kStreakSize,  Kind::Size,              "10 FSad",             "Streak Size", QT_TRANSLATE_NOOP("BacklightUI", "Controls the scale of the random streaks"),
                   {0, 100, 0, 5000}, {3, 100, 2, 50},                         0.05f, 1.0f},
    {kSeed,        Kind::Integer,           1,                     "Random Seed"},
    {kGradient,    Kind::Gradient,          &defaultGradientText,  "Gradient Editor"},
    {kOpacity,     Kind::Integer,           25,                    "Overall Opacity", QT_TRANSLATE_NOOP("BacklightUI", "Opacity of the projected colors"),
                   {0, 100},          {0, 100}},
};
// clang-format on

const OlderKey BacklightFilter::kOlderKeys[] = {
    Older::upgrade(Conversion::DistanceDirection, kInPreview),
    Older::upgrade(Conversion::Gradient, kGradient),
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
};

// Both tables are static arrays, so they live as long as the program and can be shared by every
// instance of the filter.
BacklightFilter::BacklightFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// The answer is the same for every code and every setting.
int BacklightFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// Builds the default as a gradient and returns its text form, so it has the same format as a
// stored value. The parameter table names this function as the default of the gradient parameter.
QString BacklightFilter::defaultGradientText() {
    ColorGradient gradient;
    // Positions are in 16.16 as well: the colours sit at 0, 21845 and 43691, and none is set at
    // the far end.
    gradient.setColorStop(0, {VTColor::fromRgb(255, 0, 0), fixed(0.5)});
    gradient.setColorStop(fixed(1.0 / 3.0), {VTColor::fromRgb(255, 170, 0), fixed(0.5)});
    gradient.setColorStop(fixed(2.0 / 3.0), {VTColor::fromRgb(255, 234, 0), fixed(0.5)});
    // Opacity has its own stops, independent of the colours: full at the start and zero at
    // position 65536.
    gradient.setOpacityStop(0, {fixed(1.0), fixed(0.625)});
    gradient.setOpacityStop(fixed(1.0), {0, fixed(0.5)});
    gradient.smoothness = 0;
    // The record is taken last, because it must hold all the stops and the smoothness set above.
    ColorGradientRecord record;
    gradient.toRecord(record);
    return record.toString();
}

// A fixed text that is not passed through translation.
QString BacklightFilter::shortName() const {
    return QStringLiteral("Backlight");
}

// The settings reader works out the reach from the shape's rectangle, the bounds and the scale. A
// change to how far the light travels or blurs must be reflected in that value, or the light would
// be cut off at this rectangle.
Rect BacklightFilter::outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                                         const ParameterMap& parameters) const {
    return BacklightSettings::read(parameters, input, bounds, scale).reach;
}

} // namespace lustrane
