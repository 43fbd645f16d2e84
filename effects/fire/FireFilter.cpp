/*
 * Describes the Fire effect to the filter framework and works out how much of the image its flames
 * can touch. The tables hold the identity, the parameters with their defaults and ranges, and the
 * keys of older settings. The geometry is done in flame space, the image turned so that flames
 * rise towards smaller y: outputRectForInput carries the input there, flameRect grows it by the
 * column length, the sideways reach and the base margin, and the result is turned back. The size
 * helpers are static and take the parameters, bounds and scale, and FireSettings::read uses
 * waverAmplitude too, so changing it alters both the output rectangle and the drawn flames.
 */
#include "effects/fire/FireFilter.h"

#include "effects/frame/EffectParameterReader.h"
#include "effects/frame/RotationTransform.h"
#include "filter/values/ColorGradient.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterMap.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

const EffectIdentity FireFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Fire"), 7, true, "Fire", EffectGroup::Shape};

// Sizes: adaptive percent, then fixed full-size pixels.
// clang-format off
const ParameterSpec FireFilter::kParameters[] = {
    // key              kind            default                 name, tooltip
    //                  range                 slider                                                size factor
    {kDirection,        Kind::Integer,  94,                     "Fire Direction", QT_TRANSLATE_NOOP("FireUI", "Direction the fire moves away from the selection"),
                        {},                   {0, 360}},
    {kColumnLength,     Kind::Size,     "30 FSad",              "Column Length", QT_TRANSLATE_NOOP("FireUI", "Total length of the fire"),
                        {5, 100, 20, 5000},   Slider{5, 100, 20, 5000}.withFixedMidpoint(850, 0.8), 0.7f},
    {kFlameWidth,       Kind::Integer,  34,                     "Flame Width", QT_TRANSLATE_NOOP("FireUI", "Average width of the individual flames"),
                        {0, 100},             {0, 100}},
    {kExpansion,        Kind::Integer,  30,                     "Expansion", QT_TRANSLATE_NOOP("FireUI", "Amount the flames spread out from the column"),
                        {-10, 100},           {-10, 100}},
    {kWaver,            Kind::Integer,  32,                     "Waver", QT_TRANSLATE_NOOP("FireUI", "Amount of drift of the flames from the main direction"),
                        {0, 100},             {0, 100}},
    {kTurbulence,       Kind::Integer,  53,                     "Turbulence", QT_TRANSLATE_NOOP("FireUI", "Adds rough flicker to the flame waver"),
                        {0, 100},             {0, 100}},
    {kIntensity,        Kind::Integer,  100,                    "Flame Intensity", QT_TRANSLATE_NOOP("FireUI", "Increases the strength of the flames"),
                        {0, 100},             {0, 100}},
    {kSoftenEdges,      Kind::Integer,  25,                     "Soften Edges", QT_TRANSLATE_NOOP("FireUI", "Pulls the flames away from the selection and makes the flames less sharp"),
                        {0, 50},              {0, 50}},
    {kStartFromBottom,  Kind::Bool,     false,                  "Start from bottom", QT_TRANSLATE_NOOP("FireUI", "Starts the effect from the bottom of the selection rather than the top")},
    {kMaskSelection,    Kind::Bool,     true,                   "Mask selection", QT_TRANSLATE_NOOP("FireUI", "Prevents the effect from appearing inside the selection")},
    {kSeed,             Kind::Integer,  1,                      "Random Seed", nullptr,
                        {},                   {1, 9999}},
    {kNaturalColors,    Kind::Bool,     true,                   "Natural flame colors", QT_TRANSLATE_NOOP("FireUI", "Use natural fire colors")},
    {kGradient,         Kind::Gradient, &naturalGradientText,   "Gradient Editor"},
};
// clang-format on

const OlderKey FireFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
    Older::upgrade(Conversion::Gradient, kGradient),
};

FireFilter::FireFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// The text is produced by ColorGradientRecord itself, so it has the form that buildTable's
// fromString reads back. Besides being the gradient parameter's default, it replaces the stored
// gradient whenever natural colours are on.
QString FireFilter::naturalGradientText() {
    ColorGradientRecord record;
    record.parseColorStops(
        QStringLiteral("ColorStops: 4 0 32768 0 253 252 252 0 0 18688 32768 0 254 240 38 0 0 "
                       "42111 48600 0 239 116 8 0 0 65280 32768 0 1 1 1 0 0"));
    record.parseOpacityStops(
        QStringLiteral("OpacityStops: 3 0 40329 65536 43427 39321 65536 55535 32768 31457"));
    record.smoothness = 19661;
    return record.toString();
}

int FireFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString FireFilter::shortName() const {
    return QStringLiteral("Fire");
}

// The margin is a share of the column length that grows with the softening. With softening 25 and
// a length of 100 pixels it is (0.3 + 0.8) * 30 / 100 * 0.5 * 100 = 16.5, rounded up to 17. At
// softening 0 a margin of 2 percent of the length remains.
double FireFilter::baseMargin(const ParameterMap& parameters, const Rect& bounds, double scale) {
    const EffectParameterReader read(parameters, bounds, scale);
    const double s = read.integer(kSoftenEdges);
    const double length = read.size(kColumnLength);
    return std::ceil((s * 0.6 * 0.02 + 0.8) * (s + 5) / 100 * 0.5 * length);
}

// Flame width and waver both scale the drift, and their constant terms keep it above zero when
// both are 0. With the defaults 34 and 32 the factor is 0.069 * 12 * 0.388, about 0.32 of the
// column length. fireRun later scales this down for each run.
double FireFilter::waverAmplitude(const ParameterMap& parameters, const Rect& bounds, double scale) {
    const EffectParameterReader read(parameters, bounds, scale);
    const double length = read.size(kColumnLength);
    return length * (read.integer(kFlameWidth) * 0.001 + 0.035) * 12 * (read.integer(kWaver) * 0.009 + 0.1);
}

Rect FireFilter::flameRect(const ParameterMap& parameters, const Rect& input, const Rect& bounds,
                           double scale) {
    const EffectParameterReader read(parameters, bounds, scale);
    RotationTransform rotation;
    // Direction 90 gives angle 0, so flame space and image space then coincide; the default 94
    // turns by -4 degrees.
    rotation.setAngle(90.0 - read.integer(kDirection));
    const double length = read.size(kColumnLength);
    Rect r;
    rotation.forwardBounds(r, input);
    // baseMargin has already rounded up, so the cast drops no fraction here, whereas the other
    // sides need their own ceil.
    r.bottom += static_cast<int>(baseMargin(parameters, bounds, scale));
    r.top -= static_cast<int>(std::ceil(length));
    // A length of 100 with the default expansion 30 and the default drift gives 15 + 32.1, so 48
    // pixels are added on each side. The lower limit matters for negative expansion: at -10, with
    // flame width and waver 0, the sum is -5 + 4.2 and would otherwise shrink the rectangle.
    const double side = std::max(0.0, 0.5 * length * (read.integer(kExpansion) / 100.0) +
                                          waverAmplitude(parameters, bounds, scale));
    r.left -= static_cast<int>(std::ceil(side));
    r.right += static_cast<int>(std::ceil(side));
    return r;
}

Rect FireFilter::outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                                    const ParameterMap& parameters) const {
    RotationTransform rotation;
    // This angle must be the one flameRect uses, because the rectangle it returns lies in that
    // turned space and is only meaningful once carried back by the same rotation.
    rotation.setAngle(90.0 - EffectParameterReader(parameters, bounds, scale).integer(kDirection));
    Rect out;
    rotation.transformedBounds(out, flameRect(parameters, input, bounds, scale));
    return out;
}

} // namespace lustrane
