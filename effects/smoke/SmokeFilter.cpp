/*
 * Describes the smoke effect to the filter framework and works out how far its smoke can reach. A
 * table gives each parameter its kind, default and range, and a second one carries keys of older
 * settings over to current ones; the constructor hands both to the base class. The reach is
 * computed in a frame turned so that columns rise straight up: outputRectForInput turns the input
 * into it, adds length, base margin and sideways growth, and turns the result back. The static
 * helpers read the parameters afresh on each call, so they keep no state and need no order.
 */
#include "effects/smoke/SmokeFilter.h"

#include "effects/frame/EffectParameterReader.h"
#include "effects/frame/RotationTransform.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterMap.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

// QT_TRANSLATE_NOOP just marks the text for extraction and leaves the literal as it is, so whoever
// shows the name has to translate it with the same context.
const EffectIdentity SmokeFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Smoke"), 14, true, "Smoke", EffectGroup::Shape};

namespace {

// Smoke types, in the order of the panel's buttons.
constexpr ParameterChoice kTypes[] = {
    {SmokeFilter::kWispy, QT_TRANSLATE_NOOP("QObject", "Wispy"),
     QT_TRANSLATE_NOOP("SmokeUI", "Wispy mode creates thin, wavering columns of smoke")},
    {SmokeFilter::kBillowing, QT_TRANSLATE_NOOP("QObject", "Billowing"),
     QT_TRANSLATE_NOOP("SmokeUI", "Billowing mode creates thick, puffy smoke")},
};

} // namespace

// Sizes: adaptive percent, then fixed full-size pixels. A length or puff of
// 0 is allowed and draws no smoke.
// clang-format off
const ParameterSpec SmokeFilter::kParameters[] = {
    // key              kind            default             name, tooltip
    //                  range               slider                                                size factor, minimum, choices
    {kType,             Kind::Choice,   kWispy,             "Smoke Type", QT_TRANSLATE_NOOP("SmokeUI", "Type of smoke"),
                        {},                 {},                                                   1.0f,  0.0f, choices(kTypes, kWispy)},
    {kDirection,        Kind::Integer,  84,                 "Smoke Direction", QT_TRANSLATE_NOOP("SmokeUI", "Direction the smoke moves away from the selection"),
                        {},                 {0, 360}},
    {kColumnLength,     Kind::Size,     "50 FSad",          "Column Length", QT_TRANSLATE_NOOP("SmokeUI", "Total length of the smoke"),
                        {0, 100, 0, 5000},  Slider{3, 100, 5, 5000}.withFixedMidpoint(600, 0.8),  0.8f},
    {kPuffSize,         Kind::Size,     "50 FSad",          "Puff Size", QT_TRANSLATE_NOOP("SmokeUI", "Average width of the puffs within each column"),
                        {0, 100, 0, 1000},  Slider{5, 100, 5, 600}.withFixedMidpoint(60, 0.8),    0.05f},
    {kExpansion,        Kind::Integer,  25,                 "Expansion", QT_TRANSLATE_NOOP("SmokeUI", "Amount the smoke spreads from the column"),
                        {-10, 100},         {-10, 100}},
    {kWaver,            Kind::Integer,  90,                 "Waver", QT_TRANSLATE_NOOP("SmokeUI", "Amount the smoke meanders from the main direction"),
                        {0, 100},           {0, 100}},
    {kRoughness,        Kind::Integer,  60,                 "Roughness", QT_TRANSLATE_NOOP("SmokeUI", "Amount of detail in the puffs/wisps of smoke"),
                        {0, 100},           {0, 100}},
    {kOpacity,          Kind::Integer,  90,                 "Overall Opacity", QT_TRANSLATE_NOOP("SmokeUI", "Opacity of smoke effect"),
                        {0, 100},           {0, 100}},
    {kLayered,          Kind::Bool,     true,               "Layered smoke", QT_TRANSLATE_NOOP("SmokeUI", "Renders an additional, overlapping layer of smoke")},
    {kStartFromBottom,  Kind::Bool,     false,              "Start from bottom", QT_TRANSLATE_NOOP("SmokeUI", "Starts the effect from the bottom of the selection rather than the top")},
    {kMaskSelection,    Kind::Bool,     true,               "Mask selection", QT_TRANSLATE_NOOP("SmokeUI", "Prevents the effect from appearing inside the selection")},
    {kSeed,             Kind::Integer,  1,                  "Random Seed", nullptr,
                        {},                 {1, 9999}},
    {kSmokeColor,       Kind::Colour,   Rgb{252, 252, 252}, "Smoke Color", QT_TRANSLATE_NOOP("SmokeUI", "Color of the smoke particles")},
    {kSoot,             Kind::Integer,  60,                 "Soot", QT_TRANSLATE_NOOP("SmokeUI", "Makes the smoke darker around the edges and contrast more"),
                        {0, 100},           {0, 100}},
    {kLightDirection,   Kind::Integer,  122,                "Light Direction", QT_TRANSLATE_NOOP("SmokeUI", "Direction of incoming light"),
                        {},                 {0, 360}},
    {kLightStrength,    Kind::Integer,  20,                 "Light Strength", QT_TRANSLATE_NOOP("SmokeUI", "The brightness of the light source"),
                        {0, 100},           {0, 100}},
    {kLightColor,       Kind::Colour,   Rgb{254, 228, 168}, "Light Color", QT_TRANSLATE_NOOP("SmokeUI", "Color of the light source")},
};
// clang-format on

const OlderKey SmokeFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Integer, kSeed),
    Older::rename(kLegacyStartFromBottom, Stored::Flag, kStartFromBottom),
    Older::rename(kLegacyMaskSelection, Stored::Flag, kMaskSelection),
    Older::rename(kLegacyPuffSize, Stored::Text, kPuffSize),
};

// The header declares both arrays without a size, which the definitions above complete. Code that
// depends on their size has to come after them, as this constructor does.
SmokeFilter::SmokeFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// The answer is the same for each code and parameter set, so neither argument is looked at.
int SmokeFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// Unlike the name in kIdentity, this text is not marked for translation.
QString SmokeFilter::shortName() const {
    return QStringLiteral("Smoke");
}

// The type is a choice and not a size, so an empty rectangle and a scale of 1 stand in for the
// bounds and scale that sizes need.
bool SmokeFilter::billowing(const ParameterMap& parameters) {
    return EffectParameterReader(parameters, Rect(), 1.0).choice(kType) == kBillowing;
}

// Half the expansion percentage of the column length goes to each side: length 400 and expansion
// 25 give 0.5 * 400 * 25 / 100 = 50. A negative expansion would give a negative width and is held
// at 0, so it adds no reach.
double SmokeFilter::expansionHalfWidth(const ParameterMap& parameters, const Rect& bounds, double scale) {
    const EffectParameterReader read(parameters, bounds, scale);
    return std::max(0.0, 0.5 * read.size(kColumnLength) * read.integer(kExpansion) / 100.0);
}

double SmokeFilter::waverAmplitude(const ParameterMap& parameters, const Rect& bounds, double scale) {
    const EffectParameterReader read(parameters, bounds, scale);
    const double k = billowing(parameters) ? 100.0 : 30.0;
    const double length = read.size(kColumnLength);
    return std::min(k * read.size(kPuffSize), 3.0 * length) * (0.2 + 0.008 * read.integer(kWaver));
}

// The margin is in plain pixels and takes no scale. Starting from the bottom lowers it from 5 to 4
// for wispy smoke and from 5 to 0 for billowing smoke.
double SmokeFilter::baseMargin(const ParameterMap& parameters) {
    const bool bottom = getBoolParameter(parameters, kStartFromBottom);
    if (billowing(parameters))
        return bottom ? 0.0 : 5.0;
    return bottom ? 4.0 : 5.0;
}

Rect SmokeFilter::outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                                     const ParameterMap& parameters) const {
    // Sizes are resolved against bounds and scale, so both must be the ones the helpers below
    // receive, or length and side growth would not match.
    const EffectParameterReader read(parameters, bounds, scale);
    RotationTransform rotation;
    // A direction of 90 gives angle 0, where the turned frame equals the image; the default 84
    // gives 6 degrees. buildSmokePlumes uses the same formula, and the two must stay alike for
    // this rectangle to cover what is drawn.
    rotation.setAngle(90.0 - read.integer(kDirection));
    Rect r;
    rotation.forwardBounds(r, input);
    // Y grows downwards, so the margin moves the bottom edge down and the column length moves the
    // top edge up. Rounding up keeps a fractional reach inside the rectangle.
    r.bottom += static_cast<int>(std::ceil(baseMargin(parameters)));
    r.top -= static_cast<int>(std::ceil(double(read.size(kColumnLength))));
    // Widening and waver are added before rounding, as a column can be at its widest and at its
    // farthest excursion together: 50 + 552 gives 602 pixels on each side.
    const int side = static_cast<int>(
        std::ceil(expansionHalfWidth(parameters, bounds, scale) + waverAmplitude(parameters, bounds, scale)));
    r.left -= side;
    r.right += side;
    Rect out;
    // The bounds of a turned rectangle are larger than the rectangle itself unless the angle is a
    // multiple of 90 degrees, so the result errs on the large side.
    rotation.transformedBounds(out, r);
    return out;
}

} // namespace lustrane
