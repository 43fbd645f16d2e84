#include "effects/clouds/CloudsFilter.h"

namespace lustrane {

const EffectIdentity CloudsFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Clouds"), 19, true, "Clouds", EffectGroup::Texture};

namespace {
constexpr std::int32_t kModes[] = {CloudsFilter::kFluffy, CloudsFilter::kWispy, CloudsFilter::kPuffy};
} // namespace

// The ranges reach past the sliders for stored and scripted values, but keep the puff size,
// the field of view and the cloud height away from zero, where the field and the projection
// divide by them, and the field of view below the half turn that its tangent cannot take.
// clang-format off
const ParameterSpec CloudsFilter::kParameters[] = {
    // key           kind           default             name, tooltip                   range          slider
    {kPuffSize,      Kind::Integer, 100,                "Puff Size", nullptr,           {1, 10000},    {10, 1000}},
    {kCoverage,      Kind::Integer, 30,                 "Coverage", nullptr,            {0, 100},      {0, 100}},
    {kEdgeSharpness, Kind::Integer, 50,                 "Edge Sharpness", nullptr,      {0, 100},      {0, 100}},
    {kBaseColor,     Kind::Colour,  Rgb{210, 210, 210}, "Base Color"},
    {kEdgeColor,     Kind::Colour,  Rgb{255, 255, 255}, "Edge Color"},
    {kCloudMode,     Kind::Choice,  kWispy,             "Cloud Mode", nullptr,          {},            {},         1.0f, 0.0f, choices(kModes, kWispy)},
    {kSeed,          Kind::Integer, 1,                  "Random Seed"},
    {kSeamless,      Kind::Bool,    false,              "Seamless tile"},
    {kPerspective,   Kind::Bool,    true,               "Perspective"},
    {kViewElevation, Kind::Integer, 4,                  "View Elevation", nullptr,      {-90, 180},    {0, 90}},
    {kFieldOfView,   Kind::Integer, 45,                 "Field of View", nullptr,       {1, 179},      {5, 90}},
    {kCloudHeight,   Kind::Integer, 65,                 "Cloud Height", nullptr,        {1, 10000},    {1, 100}},
    {kDrawSky,       Kind::Bool,    true,               "Draw sky background"},
    {kZenithColor,   Kind::Colour,  Rgb{0, 108, 250},   "Zenith Color"},
    {kHorizonColor,  Kind::Colour,  Rgb{130, 170, 200}, "Horizon Color"},
    {kHaze,          Kind::Integer, 55,                 "Haze", nullptr,                {0, 100},      {0, 100}},
    {kSkyGradient,   Kind::Integer, 56,                 "Sky Gradient", nullptr,        {0, 100},      {0, 100}},
};
// clang-format on

CloudsFilter::CloudsFilter() : EffectFilterWith(kCode, kParameters) {}

int CloudsFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString CloudsFilter::shortName() const {
    return QStringLiteral("Clouds");
}

} // namespace lustrane
