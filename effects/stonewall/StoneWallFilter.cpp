/*
 * Describes the stone wall effect as data: an identity, a table of parameters with their kinds,
 * defaults and ranges, and a table that turns older setting keys into current ones. The
 * constructor hands both tables to the base class, so nothing here renders or parses. A row's
 * range and its slider are separate limits: mortar thickness has a range from 0, while its slider
 * starts at 1. The lighting default is given as a function, as its text comes from a call.
 */
#include "effects/stonewall/StoneWallFilter.h"

#include "filter/ParameterKeys.h"
#include "renderkit/shading/LightingValue.h"

namespace lustrane {

// QT_TRANSLATE_NOOP only marks the name for the translation tools and leaves the text as it is, so
// the translation has to be looked up where the name is shown, in the context QObject.
const EffectIdentity StoneWallFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Stone Wall"), 26, true, "StoneWall", EffectGroup::Texture};

namespace {

// A low light from the upper right without a highlight.
QString defaultLightingText() {
    // The parameter table takes this function's address, so its signature has to stay as it is: no
    // arguments and a QString returned.
    return LightingValue::whiteLightText(60, 58, 0, 51);
}

} // namespace

// Sizes: adaptive percent, then fixed full-size pixels. Every lookup divides by the cell size, so
// the stone size is held to the panel's range and to at least one pixel.
// clang-format off
const ParameterSpec StoneWallFilter::kParameters[] = {
    // key             kind            default              name, tooltip
    //                 range                slider                                              size factor, minimum
    {kStoneSize,       Kind::Size,     "65 FSad",           "Stone Size", QT_TRANSLATE_NOOP("StoneWallUI", "Average size of the stones"),
                       {3, 100, 5, 600},    Slider{3, 100, 5, 600}.withFixedMidpoint(100, 0.8), 0.1f, 1.0f},
    {kSurfaceHeight,   Kind::Integer,  50,                  "Surface Height", QT_TRANSLATE_NOOP("StoneWallUI", "Increases the height and contrast of the stone faces"),
                       {0, 100},            {0, 100}},
    {kStoneColor,      Kind::Colour,   Rgb{206, 164, 102},  "Stone Color", QT_TRANSLATE_NOOP("StoneWallUI", "Main color for the stones")},
    {kMortarThickness, Kind::Integer,  13,                  "Mortar Thickness", QT_TRANSLATE_NOOP("StoneWallUI", "Width of mortar grooves relative to stone size"),
                       {0, 100},            {1, 100}},
    {kMortarColor,     Kind::Colour,   Rgb{187, 187, 187},  "Mortar Color", QT_TRANSLATE_NOOP("StoneWallUI", "Color for the gaps between stones")},
    {kColorVariation,  Kind::Integer,  50,                  "Color Variation", QT_TRANSLATE_NOOP("StoneWallUI", "Varies the color of the stones from the base color"),
                       {0, 100},            {0, 100}},
    {kEdgeRoughness,   Kind::Integer,  18,                  "Edge Roughness", QT_TRANSLATE_NOOP("StoneWallUI", "Roughens the edges and surface of the stones"),
                       {0, 100},            {0, 100}},
    {kGrain,           Kind::Integer,  40,                  "Add Grain", QT_TRANSLATE_NOOP("StoneWallUI", "Adds grainy texture to the stone faces"),
                       {0, 100},            {0, 100}},
    {kFlatMortar,      Kind::Bool,     true,                "Flat mortar", QT_TRANSLATE_NOOP("StoneWallUI", "Make the mortar flat instead of curved")},
    {kSeamless,        Kind::Bool,     false,               "Seamless tile", QT_TRANSLATE_NOOP("StoneWallUI", "Check this box to create a smoothly repeating pattern")},
    {kSeed,            Kind::Integer,  1,                   "Random Seed"},
    {kLighting,        Kind::Lighting, &defaultLightingText, "Lighting"},
    {kLightBoost,      Kind::Integer,  50,                  "Light Boost", QT_TRANSLATE_NOOP("StoneWallUI", "Brightens the light shining on the surface"),
                       {0, 100},            {0, 100}},
};
// clang-format on

const OlderKey StoneWallFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
    Older::rename(kLegacyTile, Stored::Flag, kSeamless),
    Older::rename(kLegacyFlatMortar, Stored::Flag, kFlatMortar),
};

// Both tables are static, so they outlive a filter object made in the ordinary way, even if the
// base class keeps only references to them. The code passed here is the same constant that
// kIdentity carries, which keeps the two in step.
StoneWallFilter::StoneWallFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// The answer is the same for every code and setting, so both arguments stay unnamed.
int StoneWallFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// The same unspaced name stands in kIdentity as a separate literal, so a change to one does not
// reach the other. Unlike the display name, it is not marked for translation.
QString StoneWallFilter::shortName() const {
    return QStringLiteral("StoneWall");
}

} // namespace lustrane
