/*
 * Describes the reptile skin effect to the effect framework: its identity, its parameter table,
 * the conversion of older stored keys and how far its output reaches past its input. The tables
 * are static data that the constructor hands to the base class, while the drawing belongs to the
 * pipeline named in the header. The skin and lighting defaults are functions whose addresses sit
 * in the table, so their text is built when it is asked for. Of the methods here, only
 * outputRectForInput depends on stored parameter values.
 */
#include "effects/reptileskin/ReptileSkinFilter.h"

#include "effects/frame/CompoundValueText.h"
#include "effects/frame/EffectParameters.h"
#include "effects/reptileskin/ReptileSkinSettings.h"
#include "filter/ParameterKeys.h"
#include "renderkit/shading/LightingValue.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

// QT_TRANSLATE_NOOP only marks the name for the translation tools; the string stays in its source
// form until it is looked up in the same context. Changing the wording therefore loses its
// existing translations, and the same goes for the labels and tooltips marked below.
const EffectIdentity ReptileSkinFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Reptile Skin"), 23, true, "ReptileSkin", EffectGroup::Texture};

namespace {

// Builds the default as text, the form in which the table's layer fill is given. Its fill mode has
// to agree with the default named beside kSkinColorChoices in kParameters, so a change to one
// needs the other.
QString defaultSkinText() {
    LayerFillValue fill;
    fill.fillMode = LayerFillValue::kMode0;
    fill.firstColor = VTColor::fromRgb(141, 227, 71);
    fill.secondColor = VTColor::fromRgb(192, 192, 192);
    fill.hasSecondColor = 1;
    return layerFillToString(fill);
}

// A function for the same reason as defaultSkinText: the table keeps its address and not a
// finished string.
QString defaultLightingText() {
    return LightingValue::whiteLightText(86.0, 67.0, 50.0, 10.0);
}

// Each entry carries its own four-character code, so moving entries around does not change the
// code that belongs to a label. kSnake appears twice in the kType row, as the default and as an
// argument of choices; a new default has to change both.
constexpr ParameterChoice kTypes[] = {
    {ReptileSkinFilter::kLizard, QT_TRANSLATE_NOOP("QObject", "Lizard"),
     QT_TRANSLATE_NOOP("ReptileSkinUI", "Lizard style draws non-overlapping bumps of adjustable size")},
    {ReptileSkinFilter::kSnake, QT_TRANSLATE_NOOP("QObject", "Snake(Overlapping)"),
     QT_TRANSLATE_NOOP("ReptileSkinUI", "Snake style draws dense overlapping scales")},
};

// The codes here are fill modes, not four-character codes, because the chosen mode is held inside
// the layer fill value together with its colours.
constexpr ParameterChoice kSkinColorChoices[] = {
    {LayerFillValue::kMode0, QT_TRANSLATE_NOOP("QObject", "Solid Color"),
     QT_TRANSLATE_NOOP("ReptileSkinUI", "Use a solid color for reptile scales")},
    {LayerFillValue::kMode2, QT_TRANSLATE_NOOP("QObject", "Color from Original"),
     QT_TRANSLATE_NOOP("ReptileSkinUI", "Get color from original image")},
};

} // namespace

// A feature size or aspect of 0 would leave the lattice without spacing: both stay above it.
// clang-format off
const ParameterSpec ReptileSkinFilter::kParameters[] = {
    // key           kind             default               name, tooltip
    //               range                    slider                                             size factor, minimum, choices
    {kType,          Kind::Choice,    kSnake,               "Reptile Type", QT_TRANSLATE_NOOP("ReptileSkinUI", "Choose a style for the reptile scales"),
                     {},                      {},                                                1.0f, 0.0f, choices(kTypes, kSnake)},
    {kSkinColor,     Kind::LayerFill, &defaultSkinText,     "Skin Color", nullptr,
                     {},                      {},                                                1.0f, 0.0f, choices(kSkinColorChoices, LayerFillValue::kMode0)},
    {kFeatureSize,   Kind::Size,      "80 FSad",            "Feature Size", QT_TRANSLATE_NOOP("ReptileSkinUI", "Average size and spacing of the scales"),
                     {0.5, 1000, 2, 50000},   Slider{3, 100, 5, 250}.withFixedMidpoint(100, 0.8),   0.05f, 2.0f},
    {kSurfaceHeight, Kind::Integer,   15,                   "Surface Height", QT_TRANSLATE_NOOP("ReptileSkinUI", "Average height of the scales"),
                     {0, 100},                {1, 100}},
    {kAspect,        Kind::Number,    1.0,                  "Aspect Ratio", QT_TRANSLATE_NOOP("ReptileSkinUI", "Width of scales relative to height"),
                     {0.1, 10},               Slider{0.5, 2}.withStep(0.25)},
    {kOrientation,   Kind::Integer,   0,                    "Orientation", QT_TRANSLATE_NOOP("ReptileSkinUI", "Rotate the reptile skin texture"),
                     {-360, 360},             {0, 360}},
    {kShrinkBumps,   Kind::Integer,   0,                    "Shrink Bumps", QT_TRANSLATE_NOOP("ReptileSkinUI", "Make the bumps smaller without changing the grid spacing"),
                     {0, 100},                {0, 100}},
    {kFlattenBumps,  Kind::Integer,   100,                  "Flatten Bumps", QT_TRANSLATE_NOOP("ReptileSkinUI", "Squash the bumps to make them flatter in the center"),
                     {0, 100},                {0, 100}},
    {kMakePointed,   Kind::Integer,   30,                   "Make Pointed", QT_TRANSLATE_NOOP("ReptileSkinUI", "Stretch the corners of the bumps to make a diamond instead of a circle"),
                     {0, 100},                {0, 100}},
    {kEdges,         Kind::Number,    7.0,                  "Lighten/Darken Edges", QT_TRANSLATE_NOOP("ReptileSkinUI", "Darken edges when positive, lighten edges when negative"),
                     {-10, 10},               {-10, 10}},
    {kDrawOutside,   Kind::Bool,      false,                "Draw outside selection", QT_TRANSLATE_NOOP("ReptileSkinUI", "Draw whole scales")},
    {kSeamless,      Kind::Bool,      false,                "Seamless tile", QT_TRANSLATE_NOOP("ReptileSkinUI", "Check this box to create a smoothly repeating pattern")},
    {kSeed,          Kind::Integer,   1,                    "Random Seed"},
    {kDistortion,    Kind::Integer,   70,                   "Distortion", QT_TRANSLATE_NOOP("ReptileSkinUI", "Warp the texture randomly"),
                     {0, 100},                {0, 100}},
    {kRoughness,     Kind::Integer,   80,                   "Surface Roughness", QT_TRANSLATE_NOOP("ReptileSkinUI", "Add roughness to the surface texture"),
                     {0, 100},                {0, 100}},
    {kEdgeBumps,     Kind::Integer,   0,                    "Edge Bumps", QT_TRANSLATE_NOOP("ReptileSkinUI", "Add extra rough bumps to the regions around the main scales"),
                     {0, 100},                {0, 100}},
    {kLighting,      Kind::Lighting,  &defaultLightingText, "Lighting"},
    {kLightBoost,    Kind::Integer,   22,                   "Light Boost", QT_TRANSLATE_NOOP("ReptileSkinUI", "Brightens the light shining on the surface"),
                     {0, 100},                {0, 100}},
};
// clang-format on

const OlderKey ReptileSkinFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
    Older::rename(kLegacyTile, Stored::Flag, kSeamless),
    Older::upgrade(Conversion::LayerFill, kSkinColor),
    Older::upgrade(Conversion::Lighting, kLighting),
};

// Hands over the static tables; the class adds no data members of its own, so the filter's
// description lies wholly in them.
ReptileSkinFilter::ReptileSkinFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// Grows the input on all sides when whole scales may cross the selection's edge. A seamless tile
// keeps the input's rectangle even if drawing outside is on. The horizontal margin follows the
// aspect, since that stretches a scale's width, and the vertical one follows the feature size
// alone.
Rect ReptileSkinFilter::outputRectForInput(const Rect& input, const Rect& wholeImageBounds, double,
                                           const ParameterMap& parameters) const {
    // Read at scale 1.0, so the margins are in full-size pixels; the scale argument is unnamed
    // because it plays no part.
    const ReptileSkinSettings s = ReptileSkinSettings::read(parameters, wholeImageBounds, 1.0);
    if (s.seamless || !s.drawOutside)
        return input;
    // The aspect as stored: the render keeps it at a tenth or more, and the engine cuts what lies beyond.
    const double stored = getDoubleParameter(parameters, kAspect);
    // A stored value that is zero, negative, infinite or NaN becomes 0, which leaves a horizontal
    // margin of one pixel. The test also keeps a non-finite number out of the int conversion
    // below, where it would be undefined behaviour. Values above 10 count as 10.
    const double aspect = std::isfinite(stored) && stored > 0.0 ? std::min(stored, 10.0) : 0.0;
    // Two feature sizes each way, rounded up, plus one pixel. A feature size of 40 with aspect 1.5
    // adds 121 pixels on the left and right and 81 at the top and bottom.
    return input.inflatedXY(static_cast<int>(std::ceil(2.0 * s.featureSizeFull * aspect)) + 1,
                            static_cast<int>(std::ceil(2.0 * s.featureSizeFull)) + 1);
}

// The answer is the same for every code and parameter set, so both arguments stay unnamed.
int ReptileSkinFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// Repeats the text held in kIdentity instead of reading it from there, so a rename has to change
// both places.
QString ReptileSkinFilter::shortName() const {
    return QStringLiteral("ReptileSkin");
}

} // namespace lustrane
