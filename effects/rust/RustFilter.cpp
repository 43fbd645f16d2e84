/*
 * Describes the rust effect to the rest of the program: its identity, its parameter table, the
 * older keys it still accepts and how far its result spreads beyond the input. The margins come
 * from RustSettings, read at a scale of 1.0 both in rustMargins and in outputRectForInput, so the
 * two agree on how much room the softened spots and the streaks take.
 */
#include "effects/rust/RustFilter.h"

#include "effects/rust/RustSettings.h"

namespace lustrane {

// QT_TRANSLATE_NOOP only marks the name for translators and leaves the literal as it is, so the
// translation has to be looked up where the name is shown.
const EffectIdentity RustFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Rust"), 12, true, "Rust", EffectGroup::Shape};

// A feature size below a pixel would leave the noise without cells; a streak
// length of 0 draws only a soft fringe.
// clang-format off
const ParameterSpec RustFilter::kParameters[] = {
    // key               kind           default            name, tooltip
    //                   range                    slider                                               size factor, minimum
    {kFeatureSize,       Kind::Size,    "42 FSad",         "Feature Size", QT_TRANSLATE_NOOP("RustUI", "Controls the size of rust spots and texture detail"),
                         {0.1, 1000, 1, 50000},   Slider{1, 100, 1, 600}.withFixedMidpoint(100, 0.8),  0.2f, 1.0f},
    {kCoverage,          Kind::Integer, 40,                "Coverage", QT_TRANSLATE_NOOP("RustUI", "Percentage of the selected area covered with rust spots"),
                         {0, 100},                {1, 100}},
    {kEdgeRoughness,     Kind::Integer, 50,                "Edge Roughness", QT_TRANSLATE_NOOP("RustUI", "Makes the edges of the spots more ragged"),
                         {0, 100},                {1, 100}},
    {kSoftenSpots,       Kind::Integer, 10,                "Soften Spots", QT_TRANSLATE_NOOP("RustUI", "Makes the rust transition more gradual"),
                         {0, 100},                {0, 100}},
    {kTextureVariation,  Kind::Integer, 50,                "Texture Variation", QT_TRANSLATE_NOOP("RustUI", "Adds roughness and color variation to the rust texture within the spots"),
                         {0, 100},                {0, 100}},
    {kRustColor,         Kind::Colour,  Rgb{193, 72, 7},   "Rust Color", QT_TRANSLATE_NOOP("RustUI", "Average color of the rust texture")},
    {kDrawStreaks,       Kind::Bool,    true,              "Draw water streaks", QT_TRANSLATE_NOOP("RustUI", "Smears the rust downwards to simulate water streaks")},
    {kStreakLength,      Kind::Size,    "23 FSad",         "Streak Length", QT_TRANSLATE_NOOP("RustUI", "Average length of water streaks"),
                         {0, 1000, 0, 50000},     Slider{0, 100, 0, 1000}.withFixedMidpoint(100, 0.8), 0.2f, 0.0f},
    {kStreakOpacity,     Kind::Integer, 50,                "Streak Opacity", QT_TRANSLATE_NOOP("RustUI", "Average opacity at the top of the water streaks"),
                         {0, 100},                {0, 50}},
    {kSeamless,          Kind::Bool,    false,             "Seamless tile", QT_TRANSLATE_NOOP("RustUI", "Check this box to create a smoothly repeating pattern")},
    {kSeed,              Kind::Integer, 1,                 "Random Seed"},
};
// clang-format on

RustMargins rustMargins(const ParameterMap& parameters, const Rect& wholeImageBounds) {
    const RustSettings s = RustSettings::read(parameters, wholeImageBounds, 1.0);
    return RustMargins{s.streakMargin, s.softMargin};
}

// Each entry ties a key from older settings, and the type it was stored as, to the key used now.
// Removing one would cut older settings off from that value.
const OlderKey RustFilter::kOlderKeys[] = {
    // Older settings without them read seed 0 and no tiling.
    Older::rename(kLegacySeed, Stored::Integer, kSeed),
    Older::rename(kLegacyTile, Stored::Flag, kSeamless),
};

RustFilter::RustFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// Ignores the scale it is given and works from margins read at 1.0.
Rect RustFilter::outputRectForInput(const Rect& input, const Rect& wholeImageBounds, double,
                                    const ParameterMap& parameters) const {
    const RustSettings s = RustSettings::read(parameters, wholeImageBounds, 1.0);
    // A repeating tile has to keep its size, so neither margin is added.
    if (s.seamless)
        return input;
    // The soft edge of a spot can spread to any side, with or without streaks.
    Rect r = input.inflated(s.softMargin);
    if (s.drawStreaks) {
        // Streaks run downwards, so only the bottom moves. With a soft margin of 4 and a streak
        // margin of 20, an input from (0, 0) to (100, 100) first grows to (−4, −4) to (104, 104),
        // then its bottom drops to 124, and the last 3 pixels a side make it (−7, −7) to (107,
        // 127).
        r.bottom += s.streakMargin;
        r.inflate(3);
    }
    return r;
}

// The answer is the same for any layer mode and any parameters.
int RustFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// Carries no translation mark, so it stays the same whatever the language.
QString RustFilter::shortName() const {
    return QStringLiteral("Rust");
}

} // namespace lustrane
