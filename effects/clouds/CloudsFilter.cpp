/*
 * Gives the Clouds effect its place among the filters: its identity, its table of parameters with
 * their defaults, ranges and tooltips, and the constructor that hands code and table to the shared
 * filter base. No pixels are computed here. A value set through the table is fetched under the
 * same key by CloudsSettings::read, which derives the numbers and the noise field that
 * CloudsRenderStageTask paints with. A change to a range therefore has to be checked against the
 * divisions and tangents in those two places.
 */
#include "effects/clouds/CloudsFilter.h"

namespace lustrane {

// QT_TRANSLATE_NOOP only marks the text for the translation tools and yields the plain literal, so
// whoever shows the name has to look the translation up, in the context QObject.
const EffectIdentity CloudsFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Clouds"), 19, true, "Clouds", EffectGroup::Texture};

namespace {
// The names use the context QObject and the tooltips CloudsUI, so a lookup has to ask for the
// matching one. A mode added here also needs a branch in CloudRow::values, where any value other
// than kPuffy and kFluffy is drawn as wispy, and a look at the choice of field in
// CloudsSettings::read.
constexpr ParameterChoice kModes[] = {
    {CloudsFilter::kFluffy, QT_TRANSLATE_NOOP("QObject", "Fluffy"),
     QT_TRANSLATE_NOOP("CloudsUI", "Fluffy clouds")},
    {CloudsFilter::kWispy, QT_TRANSLATE_NOOP("QObject", "Wispy"),
     QT_TRANSLATE_NOOP("CloudsUI", "Thin and wispy clouds")},
    {CloudsFilter::kPuffy, QT_TRANSLATE_NOOP("QObject", "Puffy"),
     QT_TRANSLATE_NOOP("CloudsUI", "Discrete puffs")},
};
} // namespace

// The ranges reach past the sliders for stored and scripted values, but keep the puff size,
// the field of view and the cloud height away from zero, where the field and the projection
// divide by them, and the field of view below the half turn that its tangent cannot take.
// clang-format off
const ParameterSpec CloudsFilter::kParameters[] = {
    // key           kind           default             name, tooltip
    //               range          slider                                 size factor, minimum, choices
    {kPuffSize,      Kind::Integer, 100,                "Puff Size", QT_TRANSLATE_NOOP("CloudsUI", "Controls the size of the clouds"),
                     {1, 10000},    Slider{10, 1000}.withMidpoint(200, 0.8)},
    {kCoverage,      Kind::Integer, 30,                 "Coverage", QT_TRANSLATE_NOOP("CloudsUI", "Controls the density of the clouds"),
                     {0, 100},      {0, 100}},
    {kEdgeSharpness, Kind::Integer, 50,                 "Edge Sharpness", QT_TRANSLATE_NOOP("CloudsUI", "Low values make diffuse soft clouds.  High values make discrete individual clouds."),
                     {0, 100},      {0, 100}},
    {kBaseColor,     Kind::Colour,  Rgb{210, 210, 210}, "Base Color", QT_TRANSLATE_NOOP("CloudsUI", "Color of the dense centers of clouds")},
    {kEdgeColor,     Kind::Colour,  Rgb{255, 255, 255}, "Edge Color", QT_TRANSLATE_NOOP("CloudsUI", "Color of the diffuse edges of clouds")},
    {kCloudMode,     Kind::Choice,  kWispy,             "Cloud Mode", QT_TRANSLATE_NOOP("CloudsUI", "Selects the type of cloud shape"),
                     {},            {},                                    1.0f, 0.0f, choices(kModes, kWispy)},
    {kSeed,          Kind::Integer, 1,                  "Random Seed"},
    {kSeamless,      Kind::Bool,    false,              "Seamless tile", QT_TRANSLATE_NOOP("CloudsUI", "Check this box to create a smoothly repeating pattern")},
    {kPerspective,   Kind::Bool,    true,               "Perspective", QT_TRANSLATE_NOOP("CloudsUI", "Draw clouds with perspective (Seamless Tile must be off)")},
    {kViewElevation, Kind::Integer, 4,                  "View Elevation", QT_TRANSLATE_NOOP("CloudsUI", "Angle that the bottom of the camera is tilted up from horizontal"),
                     {-90, 180},    {0, 90}},
    {kFieldOfView,   Kind::Integer, 45,                 "Field of View", QT_TRANSLATE_NOOP("CloudsUI", "Higher values zoom out and show more of the sky"),
                     {1, 179},      {5, 90}},
    {kCloudHeight,   Kind::Integer, 65,                 "Cloud Height", QT_TRANSLATE_NOOP("CloudsUI", "Controls how high the clouds are above the ground"),
                     {1, 10000},    {1, 100}},
    {kDrawSky,       Kind::Bool,    true,               "Draw sky background", QT_TRANSLATE_NOOP("CloudsUI", "Draw sky background over original image")},
    {kZenithColor,   Kind::Colour,  Rgb{0, 108, 250},   "Zenith Color", QT_TRANSLATE_NOOP("CloudsUI", "Color of the sky straight up at the zenith")},
    {kHorizonColor,  Kind::Colour,  Rgb{130, 170, 200}, "Horizon Color", QT_TRANSLATE_NOOP("CloudsUI", "Color of the sky straight forward at the horizon")},
    {kHaze,          Kind::Integer, 55,                 "Haze", QT_TRANSLATE_NOOP("CloudsUI", "Controls how much smog or dust obscures the clouds"),
                     {0, 100},      {0, 100}},
    {kSkyGradient,   Kind::Integer, 56,                 "Sky Gradient", QT_TRANSLATE_NOOP("CloudsUI", "Controls how high the Horizon Color spreads into the sky"),
                     {0, 100},      {0, 100}},
};
// clang-format on

CloudsFilter::CloudsFilter() : EffectFilterWith(kCode, kParameters) {}

// Neither argument is read: the answer is the same for each code and each set of parameters.
int CloudsFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// A fixed literal that is not marked for translation, unlike the name in kIdentity, so it reads
// the same in every language.
QString CloudsFilter::shortName() const {
    return QStringLiteral("Clouds");
}

} // namespace lustrane
