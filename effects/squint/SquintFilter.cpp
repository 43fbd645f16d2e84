#include "effects/squint/SquintFilter.h"

#include "effects/squint/SquintSettings.h"
#include "filter/ParameterKeys.h"

#include <cmath>

namespace lustrane {

const EffectIdentity SquintFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Squint"), 25, true, "Squint", EffectGroup::Texture};

// Only the ghost radius, the streak brightness and the streaks' reach are drawn with; the other
// rows are kept and saved so that settings carry them. The seed is registered but never read.
// The radius is the blur's and the brightness a gain ahead of the edges' normalisation, so it
// shows only on nearly flat pictures; no streak is drawn.
// clang-format off
const ParameterSpec SquintFilter::kParameters[] = {
    // key              kind           default   name, tooltip                          range                  slider
    {kGhostRadius,      Kind::Size,    "10 FSad", "Ghost Radius", QT_TRANSLATE_NOOP("SquintUI", "Distance the image is shifted when it is turned into a blurry halo"),
                        {0, 1000, 0, 5000},    {0, 100, 0, 2000}, 0.05f},
    {kGhostSegments,    Kind::Integer, 3,         "Ghost Segments", nullptr,             {},                    {1, 12}},
    {kGhostRotation,    Kind::Integer, 0,         "Ghost Rotation", nullptr,             {},                    {-180, 180}},
    {kDrawStreaks,      Kind::Bool,    true,      "Draw Light Streaks"},
    {kStreakBrightness, Kind::Integer, 40,        "Streak Brightness", QT_TRANSLATE_NOOP("SquintUI", "Overall brightness of the streaks"),
                        {-100000, 100000},     {10, 100}},
    {kStreakOpacity,    Kind::Integer, 85,        "Streak Opacity", nullptr,             {},                    {0, 100}},
    {kStreakThreshold,  Kind::Integer, 75,        "Streak Selection Threshold", nullptr, {},                    {0, 100}},
    {kStreakLength,     Kind::Size,    "6 FSad",  "Streak Length", nullptr,              {0, 1000, 0, 5000},    {0, 100, 0, 500}, 0.2f},
    {kStreakCount,      Kind::Integer, 2,         "Number of Streaks", nullptr,          {},                    {1, 12}},
    {kStreakVariation,  Kind::Integer, 30,        "Streak Variation", nullptr,           {},                    {0, 100}},
    {kStreakRotation,   Kind::Integer, 0,         "Streak Rotation", nullptr,            {},                    {-180, 180}},
    {kSeed,             Kind::Integer, 1,         "Random Seed"},
};
// clang-format on

const OlderKey SquintFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
};

SquintFilter::SquintFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

Rect SquintFilter::outputRectForInput(const Rect& input, const Rect& wholeImage, double inverseScale,
                                      const ParameterMap& parameters) const {
    // Both growths add up; the stage's own margin takes the larger of its two instead. They are
    // whole pixels at full size, scaled down after, so a reduced preview frames the same box.
    const SquintSettings s = SquintSettings::read(parameters, wholeImage, 1.0);
    const double growth = static_cast<double>(s.streakGrowth) + static_cast<double>(s.ghostGrowth);
    return input.inflated(static_cast<std::int32_t>(std::ceil(growth / inverseScale)));
}

int SquintFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString SquintFilter::shortName() const {
    return QStringLiteral("Squint");
}

} // namespace lustrane
