/*
 * Supplies what the Glass effect needs around its render: the parameter table with defaults and
 * ranges, the rules that carry older settings over, and the size of the output for a given input.
 * The constructor hands both tables to the base class, and defineParameters adds the one size
 * factor that has no row in the table. outputRectForInput reads its sizes for the scale of the
 * render, and its margins have to cover the bevel and shadow that GlassShading draws.
 */
#include "effects/glass/GlassFilter.h"

#include "effects/frame/EffectParameterReader.h"
#include "filter/values/BevelCurve.h"
#include "filter/values/ScaledValue.h"
#include "renderkit/reflection/ReflectionMapValue.h"
#include "renderkit/shading/BevelHeightMap.h"
#include "renderkit/shading/LightingValue.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

// The first name is marked for translation in the context QObject; the second is a bare literal,
// which translation leaves alone.
const EffectIdentity GlassFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Glass"), 8, true, "Glass", EffectGroup::Shape};

namespace {

// setDefaults has to come first, since it would overwrite the four values set after it; fields not
// set here keep the general lighting default. The table refers to this function instead of a fixed
// text, so the default follows the format that toString writes.
QString defaultLightingText() {
    LightingValue light;
    light.setDefaults();
    light.direction = 90;
    light.inclination = 50;
    light.brightness = 75;
    light.highlightSize = 75;
    return light.toString();
}

// The mode is none, yet a picture is named all the same, so the text is built from a full set of
// values.
QString defaultReflectionText() {
    return factoryReflectionMapText(ReflectionMapValue::kModeNone, 47.0, 0.0,
                                    QStringLiteral("Abstract - Penny.jpg"));
}

// The codes are the values stored under kPlacement, and the texts are only marked for translation
// here. The kPlacement row below names kInside twice, as the row's default and in choices; change
// both together.
constexpr ParameterChoice kPlacements[] = {
    {GlassFilter::kInside, QT_TRANSLATE_NOOP("QObject", "Inside Selection"),
     QT_TRANSLATE_NOOP("GlassUI", "Draws bevel inside selection edge")},
    {GlassFilter::kOutside, QT_TRANSLATE_NOOP("QObject", "Outside Selection"),
     QT_TRANSLATE_NOOP("GlassUI", "Draws bevel outside selection edge")},
};

} // namespace

// Sizes: adaptive percent, then fixed full-size pixels. The render keeps the
// bevel at 1.5 pixels or more on its own; the upper limits keep a preset
// from asking for maps of any size. The shadow maps reach about eight
// spreads (a fifth of the offset each) past the output, so the offset stops
// at 1000 pixels: 5000 asked for maps of 16000 pixels square even for a
// thumbnail.
// clang-format off
const ParameterSpec GlassFilter::kParameters[] = {
    // key           kind              default                  name, tooltip
    //               range                 slider                                              size factor, minimum, choices
    {kWidth,         Kind::Size,       "50 FSad",               "Bevel Width", QT_TRANSLATE_NOOP("GlassUI", "Width of the bevel at the selection edge"),
                     {0, 1000, 0, 100000}, Slider{1, 100, 3, 1000}.withFixedMidpoint(80, 0.8), 0.1f},
    {kSmoothness,    Kind::Number,     10.0,                    "Smoothness", QT_TRANSLATE_NOOP("GlassUI", "Smoothes away wrinkles and ridges"),
                     {0, 100},             {0, 100}},
    {kRoundCorners,  Kind::Integer,    0,                       "Round Corners", QT_TRANSLATE_NOOP("GlassUI", "Rounds the corners of the original selection or object"),
                     {0, 100},             {0, 100}},
    {kPlacement,     Kind::Choice,     kInside,                 "Bevel Placement", QT_TRANSLATE_NOOP("GlassUI", "Draws bevel inside or outside the selection edge"),
                     {},                   {},                                                 1.0f, 0.0f, choices(kPlacements, kInside)},
    {kGlassColor,    Kind::Colour,     Rgb{94, 240, 242},       "Glass Color", QT_TRANSLATE_NOOP("GlassUI", "Color of glass")},
    {kOpacity,       Kind::Integer,    10,                      "Opacity", QT_TRANSLATE_NOOP("GlassUI", "Amount light is prevented from passing through the glass"),
                     {0, 100},             {0, 100}},
    {kTinting,       Kind::Integer,    30,                      "Tinting", QT_TRANSLATE_NOOP("GlassUI", "Amount light is colored as it passes through the glass"),
                     {0, 100},             {0, 100}},
    {kRefraction,    Kind::Integer,    100,                     "Refraction", QT_TRANSLATE_NOOP("GlassUI", "Distorts the light as it passes through the glass"),
                     {0, 100},             {0, 100}},
    {kInnerShadow,   Kind::Integer,    75,                      "Inner Shadow Opacity", QT_TRANSLATE_NOOP("GlassUI", "Amount to darken the inside edges of the glass"),
                     {0, 100},             {0, 100}},
    {kDropShadow,    Kind::Integer,    75,                      "Drop Shadow Opacity", QT_TRANSLATE_NOOP("GlassUI", "Strength of drop shadow drawn below the glass"),
                     {0, 100},             {0, 100}},
    {kShadowOffset,  Kind::Size,       "30 FSad",               "Shadow Offset", QT_TRANSLATE_NOOP("GlassUI", "Distance that the shadows extend away from the light direction"),
                     {0, 1000, 0, 1000},   {0, 100, 0, 100},                                   0.1f},
    {kShadowGlow,    Kind::Integer,    0,                       "Shadow Glow", QT_TRANSLATE_NOOP("GlassUI", "Amount the drop shadow is brightened by light passed through the glass"),
                     {0, 100},             {0, 100}},
    {kLighting,      Kind::Lighting,   &defaultLightingText,    "Lighting"},
    {kReflectionMap, Kind::Text,       &defaultReflectionText,  "Reflection Map"},
    {kProfile,       Kind::BevelCurve, &defaultBevelCurveText,  "Bevel Profile"},
};
// clang-format on

namespace {
// Its keys, then what a setting without the flags had.
constexpr OlderReflectionKeys kOlderReflection{GlassFilter::kLegacyReflection,
                                               GlassFilter::kLegacyReflectionFile,
                                               GlassFilter::kLegacyReflectionStrength,
                                               GlassFilter::kLegacyReflectionBlur,
                                               GlassFilter::kLegacyFactoryMap,
                                               false,
                                               false};
} // namespace

// The lighting and bevel entries name only the row they fill. The reflection map entry also needs
// kOlderReflection, because five separate older keys become the one text under kReflectionMap.
const OlderKey GlassFilter::kOlderKeys[] = {
    Older::upgrade(Conversion::Lighting, kLighting),
    Older::upgrade(Conversion::Bevel, kProfile),
    Older::reflectionMap(kOlderReflection, kReflectionMap),
};

GlassFilter::GlassFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// The base call brings in the table's rows, so leaving it out would lose them. The map's blur has
// no row in kParameters to carry a size factor, hence the separate registration.
void GlassFilter::defineParameters() {
    EffectFilter::defineParameters();
    registerReflectionMapBlurScale();
}

// The mode is the same for every code and every set of parameters.
int GlassFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString GlassFilter::shortName() const {
    return QStringLiteral("Glass");
}

// The sum is the offset, three times a fifth of it plus one, and 2 pixels more, rounded up: 1.6 d
// + 5. An offset of 30 gives 30 + 3 * 7 + 2 = 53, the table's limit of 1000 gives 1605, and an
// offset of 0 still leaves 5 pixels for the soft edge.
int GlassFilter::dropShadowMargin(double d) {
    return static_cast<int>(std::ceil(d + 3.0 * (d / 5.0 + 1.0) + 2.0));
}

// Starts from the input and grows it twice, first for an outside bevel, then for the drop shadow.
// The margins add up because the glass that casts the shadow includes the outside bevel.
Rect GlassFilter::outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                                     const ParameterMap& parameters) const {
    // Sizes come out of the reader in pixels at the render's scale, the same pixels input is
    // measured in, while bounds is full size.
    const EffectParameterReader reader(parameters, bounds, scale);
    // The whole-image test brings bounds down to the render's scale: at scale 2, bounds of 1000 by
    // 800 match an input of 500 by 400. It compares sizes only, not positions. The width is raised
    // to 1.5 as in the render; without that, a bevel set to 0 would get a margin narrower than the
    // one drawn.
    Rect out = input;
    // A whole-image input has no outside to grow into.
    if (!input.sameSize(bounds.scaledRounded(1.0 / reader.scale())) && reader.choice(kPlacement) == kOutside)
        out.inflate(bevelOutsideMargin(std::max(reader.size(kWidth), 1.5f), reader.number(kSmoothness)));
    // An opacity of 0 draws no drop shadow and so needs no margin. The inner shadow stays within
    // the glass and adds nothing here.
    if (reader.integer(kDropShadow) >= 1)
        out.inflate(dropShadowMargin(reader.size(kShadowOffset)));
    return out;
}

} // namespace lustrane
