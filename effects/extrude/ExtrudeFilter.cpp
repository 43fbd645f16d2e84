/*
 * Describes the Extrude effect: its identity, its parameter table with the defaults, and the rules
 * that carry older settings over to today's keys. The constructor hands the code and both tables
 * to the base class. Two defaults are compound values, so the table points to functions that build
 * them as text instead of holding literals. The geometry is left to ExtrudeSettings, which
 * outputRectForInput asks for the output rectangle.
 */
#include "effects/extrude/ExtrudeFilter.h"

#include "effects/extrude/ExtrudeSettings.h"
#include "effects/frame/CompoundValueText.h"
#include "filter/ParameterRegistry.h"
#include "renderkit/values/DistanceDirectionValue.h"
#include "renderkit/values/LayerFillValue.h"

namespace lustrane {

// The display name is only marked for translation here and stays English in the table; whoever
// shows it has to look it up.
const EffectIdentity ExtrudeFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Extrude"), 6, true, "Extrude", EffectGroup::Shape};

namespace {

// Up and to the right by 3 % of the diagonal.
QString defaultInPreviewText() {
    // The text comes from the value type's own writer, so the default follows that format if it
    // changes. The distance is adaptive, so it grows with the picture: 3 % of a 2000 pixel
    // diagonal is 60 pixels.
    DistanceDirectionValue towards;
    towards.direction = 45.0;
    towards.distance = ScaledValue(ScaledValue::kAdaptive, 3.0);
    return distanceDirectionToString(towards);
}

// The picture's own colours; the first colour a dark cyan for the solid fill.
QString defaultSideColorText() {
    // kMode2 is the "Color from Original" choice in kSideColorChoices, so the default takes the
    // picture's colours. The first colour is filled in as well, ready for a switch to the solid
    // colour of kMode0. The second colour is flagged as present but keeps the value LayerFillValue
    // gives it.
    LayerFillValue fill;
    fill.fillMode = LayerFillValue::kMode2;
    fill.firstColor = VTColor::fromRgb(0, 200, 200);
    fill.hasSecondColor = 1;
    return layerFillToString(fill);
}

// The side faces' choices: a solid colour or the picture's own.
constexpr ParameterChoice kSideColorChoices[] = {
    {LayerFillValue::kMode0, QT_TRANSLATE_NOOP("QObject", "Solid Color"),
     QT_TRANSLATE_NOOP("ExtrudeUI", "Choose a solid color")},
    {LayerFillValue::kMode2, QT_TRANSLATE_NOOP("QObject", "Color from Original"),
     QT_TRANSLATE_NOOP("ExtrudeUI", "Extends colors from the original image")},
};

} // namespace

// Shadowing 200 turns the sides black; the panel stops at 100. A taper of 100
// shrinks the back face to a point.
// clang-format off
const ParameterSpec ExtrudeFilter::kParameters[] = {
    // key                  kind                     default                 name, tooltip
    //                      range              slider                                                size factor, minimum, choices
    {kInPreview,            Kind::DistanceDirection, &defaultInPreviewText,  "Extrude In-Preview", nullptr,
                            {0, 100, 0, 5000}, {0, 100, 0, 999}},
    {kTaper,                Kind::Integer,           10,                     "Taper", QT_TRANSLATE_NOOP("ExtrudeUI", "Tapers the extrusion to simulate perspective"),
                            {0, 100},          {0, 100}},
    {kSmoothness,           Kind::Size,              "50 FSad",              "Smoothness", QT_TRANSLATE_NOOP("ExtrudeUI", "Softens the shading on the side faces of the extrusion"),
                            {0, 100, 0, 500},  Slider{5, 100, 0.1, 5}.withFixedStep(0.1),            0.003f},
    {kSideColor,            Kind::LayerFill,         &defaultSideColorText,  "Color of Side Faces", nullptr,
                            {},                 {},                                                  1.0f, 0.0f, choices(kSideColorChoices, LayerFillValue::kMode0)},
    {kLightDirection,       Kind::Integer,           45,                     "Light Direction", QT_TRANSLATE_NOOP("ExtrudeUI", "Direction from which the light originates"),
                            {-360, 360},       {0, 360}},
    {kHighlightBrightness,  Kind::Integer,           50,                     "Highlight Brightness", QT_TRANSLATE_NOOP("ExtrudeUI", "Intensity of the shiny highlights"),
                            {0, 100},          {0, 100}},
    {kHighlightColor,       Kind::Colour,            Rgb{255, 255, 255},     "Highlight Color", QT_TRANSLATE_NOOP("ExtrudeUI", "Color of the shiny highlights")},
    {kShadowing,            Kind::Integer,           50,                     "Shadowing", QT_TRANSLATE_NOOP("ExtrudeUI", "Darkens the side faces of the extrusion"),
                            {0, 200},          {0, 100}},
};
// clang-format on

const OlderKey ExtrudeFilter::kOlderKeys[] = {
    Older::rename(kLegacyDirection, Stored::Number, kLightDirection),
    Older::rename(kLegacyBrightness, Stored::Number, kHighlightBrightness),
    Older::rename(kLegacyHighlightColor, Stored::Text, kHighlightColor),
    Older::upgrade(Conversion::LayerFill, kSideColor),
    Older::upgrade(Conversion::DistanceDirection, kInPreview),
};

// In kOlderKeys the renames carry a single old value over to a new key, while the upgrades name a
// conversion and the key it fills. The side colour and the in-preview offset need the latter
// because each is a compound value.
ExtrudeFilter::ExtrudeFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// The same mode holds for every code and every parameter set, so neither argument is read.
int ExtrudeFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// A fixed text that does not pass through translation, unlike the marked name in kIdentity.
QString ExtrudeFilter::shortName() const {
    return QStringLiteral("Extrude");
}

Rect ExtrudeFilter::outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                                       const ParameterMap& parameters) const {
    // The parameters move to the front here. Input and bounds are both Rect, so swapping them
    // would still compile: input is the area to grow, bounds the one that sizes are measured
    // against.
    return ExtrudeSettings::outputRect(parameters, input, bounds, scale);
}

} // namespace lustrane
