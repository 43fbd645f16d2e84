#include "effects/brushedmetal/BrushedMetalFilter.h"

#include "filter/ParameterKeys.h"

#include <limits>

namespace lustrane {

const EffectIdentity BrushedMetalFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Brushed Metal"), 18, true, "BrushedMetal", EffectGroup::Texture};

namespace {
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// The panel's buttons. The render reads the stored code itself: any other code takes the
// hand-brushed layout, unlit.
constexpr ParameterChoice kStyles[] = {
    {BrushedMetalFilter::kLinear, QT_TRANSLATE_NOOP("QObject", "Linear"),
     QT_TRANSLATE_NOOP("BrushedMetalUI", "Parallel brush lines")},
    {BrushedMetalFilter::kCircular, QT_TRANSLATE_NOOP("QObject", "Circular"),
     QT_TRANSLATE_NOOP("BrushedMetalUI", "Circular brush lines")},
    {BrushedMetalFilter::kHandBrushed, QT_TRANSLATE_NOOP("QObject", "Hand-Brushed"),
     QT_TRANSLATE_NOOP("BrushedMetalUI", "Overlapping circular brush lines")},
};
} // namespace

// Sizes: adaptive percent, then fixed full-size pixels. The grain length keeps at least a pixel,
// as the noise cells divide by it. A stored brush size may go past the slider's 100 %: its patch
// is refused as out of memory only when it cannot be held.
// clang-format off
const ParameterSpec BrushedMetalFilter::kParameters[] = {
    // key                kind           default             name, tooltip
    //                    range                 slider                                              size factor, minimum, choices
    {kStyle,              Kind::Choice,  kLinear,            "Brush Style", QT_TRANSLATE_NOOP("BrushedMetalUI", "Choose between straight, circular and hand-brushed styles"),
                          {},                   {},                                                 1.0f, 0.0f, choices(kStyles, kHandBrushed)},
    {kDirection,          Kind::Integer, 30,                 "Direction", QT_TRANSLATE_NOOP("BrushedMetalUI", "Controls the brush angle in linear mode and the light angle in all modes"),
                          {-3600, 3600},        {0, 360}},
    {kMetalColor,         Kind::Colour,  Rgb{226, 226, 226}, "Metal Color", QT_TRANSLATE_NOOP("BrushedMetalUI", "Base color for the material")},
    {kHighlightSharpness, Kind::Integer, 70,                 "Highlight Sharpness", QT_TRANSLATE_NOOP("BrushedMetalUI", "Controls the width of the shiny highlight"),
                          {0, 100},             {1, 100}},
    {kGrainContrast,      Kind::Integer, 60,                 "Grain Contrast", QT_TRANSLATE_NOOP("BrushedMetalUI", "Amount of brightness variation in the streaks"),
                          {0, 100},             {0, 100}},
    {kGrainLength,        Kind::Size,    "80 FSad",          "Grain Length", QT_TRANSLATE_NOOP("BrushedMetalUI", "Length of the streaks"),
                          {0, 1000, 0, 50000},  Slider{1, 100, 2, 1000}.withFixedMidpoint(200, 0.8), 0.1f, 1.0f},
    {kBrushSize,          Kind::Size,    "56 FSad",          "Brush Size", QT_TRANSLATE_NOOP("BrushedMetalUI", "Size of the circular brush strokes in hand-brushed mode"),
                          {0, kUnbounded, 0, 3000}, Slider{5, 100, 5, 1000}.withFixedMidpoint(200, 0.8), 0.3f},
    {kBrushDensity,       Kind::Integer, 80,                 "Brush Density", QT_TRANSLATE_NOOP("BrushedMetalUI", "Controls spacing of the circular brush strokes in hand-brushed mode"),
                          {0, 100},             {1, 100}},
    {kBrushVariation,     Kind::Integer, 55,                 "Brush Variation", QT_TRANSLATE_NOOP("BrushedMetalUI", "Varies the size and spacing of the circular brush strokes in hand-brushed mode"),
                          {0, 100},             {0, 100}},
    {kSeed,               Kind::Integer, 1,                  "Random Seed"},
};
// clang-format on

const OlderKey BrushedMetalFilter::kOlderKeys[] = {
    Older{kLegacyFillColor, Stored::Text, kMetalColor, Conversion::RenameWhenPresent},
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
};

BrushedMetalFilter::BrushedMetalFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

int BrushedMetalFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

QString BrushedMetalFilter::shortName() const {
    return QStringLiteral("BrushedMetal");
}

} // namespace lustrane
