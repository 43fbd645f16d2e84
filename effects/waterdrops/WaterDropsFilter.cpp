/*
 * Defines the filter's fixed data: its identity, the parameter table with defaults and ranges, and
 * the table that carries older settings over to the present keys. The constructor hands the code
 * and both tables to the base class, so a new parameter needs a key in the header and an entry
 * here. The strengths run from 0 to 100, which the layout scales by 0.01 for coverage and
 * clumping.
 */
#include "effects/waterdrops/WaterDropsFilter.h"

#include "filter/ParameterKeys.h"
#include "renderkit/shading/LightingValue.h"

namespace lustrane {

// QT_TRANSLATE_NOOP only marks the name for the translation tools and leaves the English text in
// place, so it still has to be translated where it is shown.
const EffectIdentity WaterDropsFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Water Drops"), 30, true, "WaterDrops", EffectGroup::Texture};

namespace {

// A bright light from the upper left, with a small sharp highlight.
QString defaultLightingText() {
    // The parameter table holds this function's address rather than its result, so the text is
    // built only when a default is asked for.
    return LightingValue::whiteLightText(135, 35, 83, 33);
}

} // namespace

// The drop size is held to at most 500 pixels, where the slider stops too, and to at least a
// pixel: the layout divides by it.
// clang-format off
const ParameterSpec WaterDropsFilter::kParameters[] = {
    // key         kind            default               name, tooltip
    //             range              slider                                             size factor, minimum
    {kDropSize,    Kind::Size,     "30 FSad",            "Drop Size", QT_TRANSLATE_NOOP("WaterDropsUI", "The maximum size of the drops"),
                   {1, 100, 2, 500},  Slider{1, 100, 5, 500}.withFixedMidpoint(200, 0.8), 0.2f, 1.0f},
    {kCoverage,    Kind::Integer,  50,                   "Coverage", QT_TRANSLATE_NOOP("WaterDropsUI", "The percentage of the selected area covered with water"),
                   {0, 100},          {1, 100}},
    {kClumping,    Kind::Integer,  60,                   "Clumping", QT_TRANSLATE_NOOP("WaterDropsUI", "The tendency of drops to combine into larger drops"),
                   {0, 100},          {0, 100}},
    {kFocus,       Kind::Integer,  39,                   "Focus", QT_TRANSLATE_NOOP("WaterDropsUI", "Adds shading to the edge and brightens the interior of the drops"),
                   {0, 100},          {0, 100}},
    {kRefraction,  Kind::Integer,  30,                   "Refraction", QT_TRANSLATE_NOOP("WaterDropsUI", "Distorts the light as it passes through the liquid"),
                   {0, 100},          {0, 100}},
    {kOpacity,     Kind::Integer,  30,                   "Opacity", QT_TRANSLATE_NOOP("WaterDropsUI", "Makes the drops less transparent"),
                   {0, 100},          {0, 100}},
    {kTinting,     Kind::Integer,  50,                   "Tinting", QT_TRANSLATE_NOOP("WaterDropsUI", "Amount light is colored as it passes through the liquid"),
                   {0, 100},          {0, 100}},
    {kLiquidColor, Kind::Colour,   Rgb{200, 225, 255},   "Liquid Color", QT_TRANSLATE_NOOP("WaterDropsUI", "Color used in tinting and opacity effects")},
    {kLighting,    Kind::Lighting, &defaultLightingText, "Lighting"},
    {kSeed,        Kind::Integer,  1,                    "Random Seed"},
};
// clang-format on

const OlderKey WaterDropsFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
    Older::rename(kLegacyFocus, Stored::Integer, kFocus),
    Older::rename(kLegacyOpacity, Stored::Integer, kOpacity),
    Older::upgrade(Conversion::Lighting, kLighting),
};

// Stands below both tables because the header declares them without a size; only from their
// definitions on does the compiler know how many entries they have.
WaterDropsFilter::WaterDropsFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// The same mode for every code and all settings; both arguments are ignored.
int WaterDropsFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// Spelled as in kIdentity and not marked for translation, so it stays the same in every language.
QString WaterDropsFilter::shortName() const {
    return QStringLiteral("WaterDrops");
}

} // namespace lustrane
