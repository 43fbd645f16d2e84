/*
 * Describes the snow effect to the filter framework and works out how much room its result needs.
 * The constructor hands the base class the parameter table and the list that renames stored older
 * keys to the current ones. For geometry, outputRectForInput grows an input rectangle upwards,
 * downwards and sideways. Its vertical amounts all follow from the height that snowDriftHeight
 * reads at the given scale, so a preview and a full-size render grow in proportion, apart from
 * rounding.
 */
#include "effects/snowdrift/SnowDriftFilter.h"

#include "effects/frame/EffectParameterReader.h"
#include "filter/ParameterKeys.h"

#include <cmath>

namespace lustrane {

const EffectIdentity SnowDriftFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Snow"), 15, true, "Snow", EffectGroup::Shape};

// clang-format off
const ParameterSpec SnowDriftFilter::kParameters[] = {
    // key              kind            default            name, tooltip
    //                  range                slider                                               size factor
    {kDriftHeight,      Kind::Size,     "27 FSad",         "Drift Height", QT_TRANSLATE_NOOP("SnowDriftUI", "The maximum height of the snow drift"),
                        {0, 100, 0, 2000},   Slider{0, 100, 0, 2000}.withFixedMidpoint(120, 0.8), 0.1f},
    // Clumping above 100 would turn the opacity height negative.
    {kClumping,         Kind::Integer,  50,                "Clumping", QT_TRANSLATE_NOOP("SnowDriftUI", "Controls the lumpiness of the snow drift"),
                        {0, 100},            {0, 100}},
    {kRoughness,        Kind::Integer,  50,                "Surface Roughness", QT_TRANSLATE_NOOP("SnowDriftUI", "Adds some surface bumpiness to the snow drift"),
                        {0, 100},            {0, 100}},
    {kDroop,            Kind::Integer,  30,                "Droop", QT_TRANSLATE_NOOP("SnowDriftUI", "Controls how far the snow drift dips below the selection contour"),
                        {0, 100},            {0, 100}},
    {kFromBottom,       Kind::Bool,     false,             "Start from selection bottom", QT_TRANSLATE_NOOP("SnowDriftUI", "When check box is selected, this puts the snow drift at the bottom of the selection")},
    {kDustAll,          Kind::Integer,  10,                "Dust on All Features", QT_TRANSLATE_NOOP("SnowDriftUI", "Renders an even dusting of snow on the entire selection"),
                        {0, 100},            {0, 100}},
    {kDustBright,       Kind::Integer,  20,                "Dust on Bright Features", QT_TRANSLATE_NOOP("SnowDriftUI", "Renders additional snow dust on bright areas"),
                        {0, 100},            {0, 100}},
    {kBrightThreshold,  Kind::Integer,  70,                "Bright Features Threshold", QT_TRANSLATE_NOOP("SnowDriftUI", "Extends snow dust coverage into dark areas"),
                        {0, 100},            {0, 100}},
    {kSeed,             Kind::Integer,  1,                 "Random Seed"},
    {kLightDirection,   Kind::Integer,  126,               "Light Direction", QT_TRANSLATE_NOOP("SnowDriftUI", "Direction of incoming light"),
                        {-360, 360},         {0, 360}},
    {kShadowStrength,   Kind::Integer,  50,                "Shadow Strength", QT_TRANSLATE_NOOP("SnowDriftUI", "Shadow Strength"),
                        {0, 100},            {0, 100}},
    {kShadowColor,      Kind::Colour,   Rgb{9, 46, 101},   "Shadow Color", QT_TRANSLATE_NOOP("SnowDriftUI", "The strength of the shading")},
};
// clang-format on

const OlderKey SnowDriftFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Integer, kSeed),
    Older::rename(kLegacyFromBottom, Stored::Flag, kFromBottom),
    Older::rename(kLegacyShadowStrength, Stored::Integer, kShadowStrength),
    Older::rename(kLegacyShadowColor, Stored::Text, kShadowColor),
};

SnowDriftFilter::SnowDriftFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// Neither argument is looked at: the answer is the same for every code and parameter set.
int SnowDriftFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString SnowDriftFilter::shortName() const {
    return QStringLiteral("SnowDrift");
}

double snowDriftHeight(const ParameterMap& parameters, const Rect& bounds, double scale) {
    return double(EffectParameterReader(parameters, bounds, scale).size(SnowDriftFilter::kDriftHeight));
}

// Taken from the converted height rather than read on its own, so it follows the same bounds and
// scale.
double snowDriftHeadroom(const ParameterMap& parameters, const Rect& bounds, double scale) {
    return 0.13 * snowDriftHeight(parameters, bounds, scale);
}

// Grows input by whole pixels, rounding up so that a fraction of a pixel is never cut off. With h
// = 60, droop 30 and an input 205 wide, the top rises by ceil(67.8) = 68, the bottom drops by
// ceil(7.8 + 9) = 17 and both sides widen by ceil(20.5) = 21.
Rect SnowDriftFilter::outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                                         const ParameterMap& parameters) const {
    const EffectParameterReader read(parameters, bounds, scale);
    const double h = snowDriftHeight(parameters, bounds, scale);
    Rect out = input;
    out.top -= static_cast<std::int32_t>(std::ceil(h + 0.13 * h));
    // The droop term is the share that placeSnowClumps uses, droop / 200 of the height, so the two
    // must change together. Even a droop of 0 keeps the 0.13 h.
    const std::int32_t below =
        static_cast<std::int32_t>(std::ceil(0.13 * h + read.integer(kDroop) * 0.005 * h));
    out.bottom += below;
    // Depends on the input's width alone, not on the drift height, and is measured before left and
    // right are moved.
    const std::int32_t side = static_cast<std::int32_t>(std::ceil((input.right - input.left) * 0.1));
    out.left -= side;
    out.right += side;
    // Drifts on the lower edges get the lower margin a second time: 34 pixels instead of 17 in the
    // example above.
    if (read.flag(kFromBottom))
        out.bottom += below;
    return out;
}

} // namespace lustrane
