/*
 * Describes the Electrify effect through its identity, its parameter table and the rename of an
 * older seed key, and hands the code and both tables to the base class. The rest turns parameters
 * into geometry: arcThicknessPixels derives the arcs' width from their length, and
 * outputRectForInput adds the length and the glow to find the margin around the input.
 * ElectrifySettings::read calls the same thickness function, so a change to it moves both the
 * margin and the drawn arcs.
 */
#include "effects/electrify/ElectrifyFilter.h"

#include "effects/frame/EffectParameterReader.h"
#include "filter/ParameterKeys.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

// QT_TRANSLATE_NOOP only marks the name for translation and leaves the English text in place, so
// the lookup has to happen where the name is shown. The second "Electrify" is not marked.
const EffectIdentity ElectrifyFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Electrify"), 5, true, "Electrify", EffectGroup::Shape};

// Sizes: adaptive percent, then fixed full-size pixels. The spacing is a grid
// cell: at least a pixel. The upper limits keep a preset from asking for
// margins of any size.
// clang-format off
const ParameterSpec ElectrifyFilter::kParameters[] = {
    // key          kind            default             name, tooltip
    //              range                 slider                                               size factor, minimum
    {kSpacing,      Kind::Size,     "25 FSad",          "Arc Spacing", QT_TRANSLATE_NOOP("ElectrifyUI", "Average distance between arcs along the edges of the selection"),
                    {0.1, 100, 1, 5000},  Slider{1, 100, 10, 600}.withFixedMidpoint(100, 0.8),  0.3f,  1.0f},
    {kLength,       Kind::Size,     "35 FSad",          "Arc Length", QT_TRANSLATE_NOOP("ElectrifyUI", "Average distance arcs travel from the selection"),
                    {0, 100, 0, 5000},    Slider{1, 100, 10, 2000}.withFixedMidpoint(300, 0.8), 0.8f},
    {kThickness,    Kind::Integer,  40,                 "Arc Thickness", QT_TRANSLATE_NOOP("ElectrifyUI", "Width of the beginning of the main arc"),
                    {1, 100},             Slider{1, 100}.withMidpoint(50, 0.8)},
    {kJaggedness,   Kind::Integer,  60,                 "Jaggedness", QT_TRANSLATE_NOOP("ElectrifyUI", "Higher values make arcs meander wildly"),
                    {0, 100},             {0, 100}},
    {kBranching,    Kind::Integer,  60,                 "Branching", QT_TRANSLATE_NOOP("ElectrifyUI", "Higher values create more branches"),
                    {0, 100},             {0, 100}},
    {kBranchSpread, Kind::Integer,  60,                 "Branch Spread", QT_TRANSLATE_NOOP("ElectrifyUI", "Controls the angle between a branch and its parent"),
                    {0, 100},             {0, 100}},
    {kRadiate,      Kind::Bool,     true,               "Radiate from center", QT_TRANSLATE_NOOP("ElectrifyUI", "Make all arcs come from the center of the selection")},
    {kSeed,         Kind::Integer,  1,                  "Random Seed"},
    {kGlowWidth,    Kind::Integer,  25,                 "Glow Width", QT_TRANSLATE_NOOP("ElectrifyUI", "Controls how far the diffuse glow extends"),
                    {0, 100},             {0, 100}},
    {kGlowOpacity,  Kind::Integer,  50,                 "Glow Opacity", QT_TRANSLATE_NOOP("ElectrifyUI", "Controls the transparency of the diffuse glow"),
                    {0, 100},             {0, 100}},
    {kInnerColor,   Kind::Colour,   Rgb{255, 255, 255}, "Inner Color", QT_TRANSLATE_NOOP("ElectrifyUI", "Color at the center of the arcs")},
    {kOuterColor,   Kind::Colour,   Rgb{0, 0, 255},     "Outer Color", QT_TRANSLATE_NOOP("ElectrifyUI", "Color that tinges the diffuse glow")},
};
// clang-format on

const OlderKey ElectrifyFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
};

ElectrifyFilter::ElectrifyFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// The answer depends on neither the code nor the parameters, so both arguments stay unnamed.
int ElectrifyFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString ElectrifyFilter::shortName() const {
    return QStringLiteral("Electrify");
}

// The parameter is a percentage of a tenth of the arc length, so longer arcs also start wider.
// With a length of 500 pixels, a setting of 40 gives 40 * 0.01 * 0.1 * 500 = 20; with a length of
// 40 it gives 1.6, which is raised to 2.
double arcThicknessPixels(const ParameterMap& parameters, const Rect& bounds) {
    const EffectParameterReader read(parameters, bounds, 1.0);
    const double length = read.size(ElectrifyFilter::kLength);
    return std::max(read.integer(ElectrifyFilter::kThickness) * 0.01 * 0.1 * length, 2.0);
}

Rect ElectrifyFilter::outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                                         const ParameterMap& parameters) const {
    const EffectParameterReader read(parameters, bounds, scale);
    const double length = read.size(kLength);
    const double thickness = arcThicknessPixels(parameters, bounds);
    // The glow width counts tenths of the thickness. At scale 1, a length of 500, a thickness of
    // 20 and a glow width of 25 give 500 + 25 * 0.1 * 20 = 550 pixels on each side. Rounding up
    // keeps a fractional margin from losing its last pixel.
    const int n = static_cast<int>(std::ceil(length + read.integer(kGlowWidth) * 0.1 * thickness));
    return input.inflated(n);
}

} // namespace lustrane
