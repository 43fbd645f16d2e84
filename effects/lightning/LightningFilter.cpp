/*
 * Describes Lightning to the host: its identity, its table of parameters with their defaults and
 * ranges, the renaming of an older seed key, and the area and layer mode of its output. The
 * constructor passes the code and both tables to the base class, which is tied to
 * LightningRenderPipeline. The drawing itself happens in that pipeline's tasks, which look
 * parameters up by the same keys as the table uses.
 */
#include "effects/lightning/LightningFilter.h"

#include "effects/lightning/LightningPointsValue.h"
#include "filter/ParameterKeys.h"

namespace lustrane {

// The display name is only marked for translation here, in the QObject context, so the table can
// stay static data; the parameter tooltips are marked under LightningUI instead. Moving a string
// to another context would detach it from its existing translations.
const EffectIdentity LightningFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Lightning"), 21, true, "Lightning", EffectGroup::Texture};

// The render reads every number through these ranges: a stored Jaggedness of
// 0 or an Arc Thickness of 1000 from a preset draws as the panel's nearest.
// clang-format off
const ParameterSpec LightningFilter::kParameters[] = {
    // key              kind            default              name, tooltip                  range       slider
    {kPoints,           Kind::Text,     &defaultPointsText,  "Start/End Points"},
    {kTaper,            Kind::Bool,     true,                "Taper main arc", QT_TRANSLATE_NOOP("LightningUI", "When on, the main arc starts thick and ends thin")},
    {kThickness,        Kind::Integer,  16,                  "Arc Thickness", QT_TRANSLATE_NOOP("LightningUI", "Width of the beginning of the main arc"),
                        {1, 100},   Slider{1, 100}.withMidpoint(50, 0.8)},
    {kJaggedness,       Kind::Integer,  92,                  "Jaggedness", QT_TRANSLATE_NOOP("LightningUI", "Higher values make arcs meander wildly"),
                        {40, 100},  {40, 100}},
    {kBranching,        Kind::Integer,  90,                  "Branching", QT_TRANSLATE_NOOP("LightningUI", "Higher values create more branches"),
                        {0, 100},   {0, 100}},
    {kBranchSpread,     Kind::Integer,  36,                  "Branch Spread", QT_TRANSLATE_NOOP("LightningUI", "Controls the angle between a branch and its parent"),
                        {0, 100},   {0, 100}},
    {kSeed,             Kind::Integer,  1,                   "Random Seed", nullptr,        {},         {1, 9999}},
    {kFlashSize,        Kind::Integer,  50,                  "Flash Size", QT_TRANSLATE_NOOP("LightningUI", "Size of the bright flash at the beginning of the main arc"),
                        {0, 100},   {0, 100}},
    {kFlashPerspective, Kind::Integer,  20,                  "Flash Perspective", QT_TRANSLATE_NOOP("LightningUI", "Perspective of the bright flash at the beginning of the main arc"),
                        {0, 100},   {0, 100}},
    {kGlowWidth,        Kind::Integer,  25,                  "Glow Width", QT_TRANSLATE_NOOP("LightningUI", "Controls how far the diffuse glow extends"),
                        {0, 100},   {0, 100}},
    {kGlowOpacity,      Kind::Integer,  73,                  "Glow Opacity", QT_TRANSLATE_NOOP("LightningUI", "Controls the transparency of the diffuse glow"),
                        {0, 100},   {0, 100}},
    {kInnerColor,       Kind::Colour,   Rgb{255, 255, 255},  "Inner Color", QT_TRANSLATE_NOOP("LightningUI", "Color at the center of the arcs")},
    {kOuterColor,       Kind::Colour,   Rgb{211, 251, 255},  "Outer Color", QT_TRANSLATE_NOOP("LightningUI", "Color that tinges the diffuse glow")},
};
// clang-format on

const OlderKey LightningFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
};

// Both tables are static members, so they outlive every filter built from them.
LightningFilter::LightningFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// The parameter table holds this function's address and not a finished string, so defining the
// table builds no text. Going through LightningPointsValue keeps the default in the format that
// fromString parses, with the ends at 10 % and 90 % of the bounds.
QString LightningFilter::defaultPointsText() {
    return LightningPointsValue::defaults().toString();
}

// The answer is the same for every code and every parameter map.
int LightningFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// Neither the input rectangle nor the settings narrow the result, since branches and glow can land
// far from the two stored points.
Rect LightningFilter::outputRectForInput(const Rect&, const Rect& wholeImage, double,
                                         const ParameterMap&) const {
    // A million pixels on each side stands for "everywhere". The coordinates must still fit the
    // rectangle's number type after this is added, so a much larger margin would risk overflow.
    return wholeImage.inflated(1000000);
}

// Not passed through translation, so it reads the same in every language.
QString LightningFilter::shortName() const {
    return QStringLiteral("Lightning");
}

} // namespace lustrane
