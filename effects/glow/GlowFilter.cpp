/*
 * Declares the glow's identity, its parameter table and the conversion of older stored keys, and
 * answers what a caller asks before rendering. The constructor hands the two tables to the base
 * class. The layer mode follows from the glow type alone, while the output rectangle follows from
 * lengths read from the parameters, bounds and scale. The two free functions at the end give the
 * radius and the lump size in pixels without a render context; the lump size is a share of the
 * radius, so it changes with it.
 */
#include "effects/glow/GlowFilter.h"

#include "effects/frame/EffectParameterReader.h"
#include "effects/glow/GlowSettings.h"
#include "filter/values/ColorGradient.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterMap.h"

#include <QColor>

namespace lustrane {

const EffectIdentity GlowFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Glow"), 9, true, "Glow", EffectGroup::Shape};

namespace {

// QT_TRANSLATE_NOOP only marks a text for the translation tools and leaves it a plain literal,
// which lets the table be constexpr. The lookup has to happen where the text is shown, under the
// same context: QObject for names, GlowUI for tooltips.
constexpr ParameterChoice kTypes[] = {
    {GlowFilter::kInsideGlow, QT_TRANSLATE_NOOP("QObject", "Inside Glow"),
     QT_TRANSLATE_NOOP("GlowUI", "Only renders glow inwards from selection")},
    {GlowFilter::kOutsideGlow, QT_TRANSLATE_NOOP("QObject", "Outside Glow"),
     QT_TRANSLATE_NOOP("GlowUI", "Only renders glow outwards from selection")},
    {GlowFilter::kBothWays, QT_TRANSLATE_NOOP("QObject", "Both"),
     QT_TRANSLATE_NOOP("GlowUI", "Renders glow both inwards and outwards from selection")},
};

} // namespace

// An unknown glow type draws both ways, as any value but inside or outside
// always did. Overall Opacity above 100 would overflow the glow's alpha.
// clang-format off
const ParameterSpec GlowFilter::kParameters[] = {
    // key              kind            default               name, tooltip
    //                  range               slider                                               size factor, minimum, choices
    {kGlowType,         Kind::Choice,   kOutsideGlow,         "Glow Type", QT_TRANSLATE_NOOP("GlowUI", "Choose the glow type"),
                        {},                 {},                                                  1.0f, 0.0f, choices(kTypes, kBothWays)},
    {kRadius,           Kind::Size,     "10 FSad",            "Glow Radius", QT_TRANSLATE_NOOP("GlowUI", "Distance the glow extends from the edge of the selection"),
                        {1, 100, 5, 4000},  Slider{1, 100, 5, 4000}.withFixedMidpoint(300, 0.8), 0.4f, 0.5f},
    {kSoftenCorners,    Kind::Integer,  40,                   "Soften Corners", QT_TRANSLATE_NOOP("GlowUI", "Softens the glow around sharp corners"),
                        {0, 100},           {0, 100}},
    {kOpacity,          Kind::Integer,  90,                   "Overall Opacity", QT_TRANSLATE_NOOP("GlowUI", "Opacity of the glow"),
                        {0, 100},           {0, 100}},
    {kDistortionAmount, Kind::Integer,  0,                    "Distortion Amount", QT_TRANSLATE_NOOP("GlowUI", "The amount of non-regular warping added to the glow"),
                        {0, 100},           {0, 100}},
    {kLumpSize,         Kind::Integer,  0,                    "Distortion Lump Size", QT_TRANSLATE_NOOP("GlowUI", "The size of the lumps in the warping field"),
                        {0, 100},           {0, 100}},
    {kGradient,         Kind::Gradient, &defaultGradientText, "Gradient Editor"},
    {kSeed,             Kind::Integer,  1,                    "Random Seed", nullptr,
                        {},                 {1, 9999}},
};
// clang-format on

const OlderKey GlowFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
    Older::upgrade(Conversion::Gradient, kGradient),
};

GlowFilter::GlowFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// Goes through the record's text form because the default is stored like any other gradient text,
// which GlowTable::build parses back with fromString.
QString GlowFilter::defaultGradientText() {
    ColorGradient gradient;
    gradient.smoothness = 48497;
    gradient.setColorStop(0, {VTColor::fromQColor(QColor(255, 255, 255)), 34614});
    gradient.setColorStop(32888, {VTColor::fromQColor(QColor(255, 230, 0)), 32768});
    // The colour table samples locations 0 to 65536, so this last colour stop sits about 98 % of
    // the way to the radius.
    gradient.setColorStop(64095, {VTColor::fromQColor(QColor(255, 190, 50)), 32768});
    gradient.setOpacityStop(0, {65536, 35528});
    ColorGradientRecord record;
    gradient.toRecord(record);
    return record.toString();
}

// The first argument is not used, and an unknown glow type gives 1, like the inside and two-way
// glows.
int GlowFilter::outputLayerMode(int, const ParameterMap& parameters) const {
    // 2 only for "Outside Glow".
    return parameterInt(parameters, kGlowType) == kOutsideGlow ? 2 : 1;
}

QString GlowFilter::shortName() const {
    return QStringLiteral("Glow");
}

Rect GlowFilter::outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                                    const ParameterMap& parameters) const {
    // Bounds and scale only feed the lengths; input is then simply widened. A growth smaller than
    // the glow's real reach would cut it off at the output's edge.
    const GlowLengths lengths = GlowLengths::read(parameters, bounds, scale);
    return input.inflated(lengths.outputGrowth());
}

float glowRadiusInPixels(const ParameterMap& parameters, const Rect& bounds, double scale) {
    return EffectParameterReader(parameters, bounds, scale).size(GlowFilter::kRadius);
}

double glowLumpSizeInPixels(const ParameterMap& parameters, const Rect& bounds, double scale) {
    const EffectParameterReader read(parameters, bounds, scale);
    // Lump Size 50 with a radius of 20 gives 20 * (0.45 + 0.1) = 11 pixels. The 0.1 keeps a lump
    // from shrinking to nothing at Lump Size 0.
    return double(read.size(GlowFilter::kRadius)) * (0.009 * read.integer(GlowFilter::kLumpSize) + 0.1);
}

} // namespace lustrane
