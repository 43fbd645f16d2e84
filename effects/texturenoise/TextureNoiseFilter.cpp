/*
 * Describes the texture noise filter to the rest of the program, mostly through tables: its
 * identity, its parameters with defaults and ranges, and the conversion of older settings. The
 * constructor hands the parameter and conversion tables to the base class, and the remaining
 * methods give fixed answers. No pixels are touched here; the rendering comes from the pipeline
 * named as the base's template argument. The texture codes listed for the panel are the ones that
 * TextureNoiseFields switches on, so a new texture needs an entry here and a case in both switches
 * there.
 */
#include "effects/texturenoise/TextureNoiseFilter.h"

#include "effects/frame/CompoundValueText.h"
#include "filter/ParameterKeys.h"
#include "renderkit/values/LayerFillValue.h"

namespace lustrane {

// The fields are filled by position, so their order must follow EffectIdentity. QT_TRANSLATE_NOOP
// only marks a text for the translation tools and leaves it as it stands; the translation has to
// be looked up later under the same context, here "QObject".
const EffectIdentity TextureNoiseFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Texture Noise"), 29, true, "TextureNoise", EffectGroup::Texture,
    false};

namespace {

// Textures, in the order of the panel's list.
constexpr ParameterChoice kTextures[] = {
    {TextureNoiseFilter::kSmoothLumps, QT_TRANSLATE_NOOP("QObject", "Smooth Lumps")},
    {TextureNoiseFilter::kSmoothFractal, QT_TRANSLATE_NOOP("QObject", "Smooth Fractal")},
    {TextureNoiseFilter::kWrinkledFractal, QT_TRANSLATE_NOOP("QObject", "Wrinkled Fractal")},
    {TextureNoiseFilter::kDots, QT_TRANSLATE_NOOP("QObject", "Dots")},
    {TextureNoiseFilter::kCrinkles, QT_TRANSLATE_NOOP("QObject", "Crinkles")},
    {TextureNoiseFilter::kDiamonds, QT_TRANSLATE_NOOP("QObject", "Diamonds")},
};

// The third text of an entry is its tooltip. Labels and tooltips are marked under different
// contexts, "QObject" and "TextureNoiseUI", so a lookup with the wrong one finds no translation
// and shows the source text.
constexpr ParameterChoice kColorSources[] = {
    {LayerFillValue::kMode0, QT_TRANSLATE_NOOP("QObject", "Add Noise to a Solid Color"),
     QT_TRANSLATE_NOOP("TextureNoiseUI", "Fill with a solid color and add texture noise")},
    {LayerFillValue::kMode2, QT_TRANSLATE_NOOP("QObject", "Add Noise to Original Image"),
     QT_TRANSLATE_NOOP("TextureNoiseUI", "Keep the original image and add texture noise")},
};

// The picture's own pixels; the first colour is what a solid fill would use.
QString defaultColorSource() {
    // The fill is put together as a value and then turned into text, so the default has the form
    // that layerFillToString writes. The parameter table names this function itself instead of a
    // finished string.
    LayerFillValue fill;
    fill.fillMode = LayerFillValue::kMode2;
    fill.firstColor = VTColor::fromRgb(180, 107, 52);
    fill.hasSecondColor = 1;
    return layerFillToString(fill);
}

} // namespace

// A feature smaller than a pixel only aliases; the fields divide by the feature size.
// clang-format off
const ParameterSpec TextureNoiseFilter::kParameters[] = {
    // key             kind             default             name, tooltip
    //                 range                      slider                                             size factor, minimum, choices
    {kColorSource,     Kind::LayerFill, defaultColorSource, "Color Source", nullptr,
                       {},                        {},                                                1.0f, 0.0f, choices(kColorSources, LayerFillValue::kMode0)},
    {kHueNoise,        Kind::Integer,   3,                  "Hue Noise", QT_TRANSLATE_NOOP("TextureNoiseUI", "Amount of noise variation in hue"),
                       {0, 100},                  {0, 100}},
    {kSaturationNoise, Kind::Integer,   6,                  "Saturation Noise", QT_TRANSLATE_NOOP("TextureNoiseUI", "Amount of noise variation in saturation"),
                       {0, 100},                  {0, 100}},
    {kBrightnessNoise, Kind::Integer,   10,                 "Brightness Noise", QT_TRANSLATE_NOOP("TextureNoiseUI", "Amount of noise variation in brightness"),
                       {0, 100},                  {0, 100}},
    {kOpacityNoise,    Kind::Integer,   0,                  "Opacity Noise", QT_TRANSLATE_NOOP("TextureNoiseUI", "Amount of noise variation in transparency"),
                       {0, 100},                  {0, 100}},
    {kRotation,        Kind::Integer,   0,                  "Rotate Texture", QT_TRANSLATE_NOOP("TextureNoiseUI", "Rotates the texture before drawing"),
                       {-3600, 3600},             {0, 360}},
    {kTexture,         Kind::Choice,    kSmoothFractal,     "Texture", QT_TRANSLATE_NOOP("TextureNoiseUI", "Choose a texture pattern for the noise"),
                       {},                        {},                                                1.0f, 0.0f, choices(kTextures, kSmoothFractal)},
    {kFeatureWidth,    Kind::Size,      "5 FSad",           "Texture Feature Width", QT_TRANSLATE_NOOP("TextureNoiseUI", "Horizontal size of the texture features (lumps, dots, crinkles, or diamonds)"),
                       {0.01, 1000, 1, 50000},    Slider{1, 100, 1, 1000}.withFixedMidpoint(100, 0.8),  0.1f, 1.0f},
    {kFeatureHeight,   Kind::Size,      "5 FSad",           "Texture Feature Height", QT_TRANSLATE_NOOP("TextureNoiseUI", "Vertical size of the texture features (lumps, dots, crinkles, or diamonds)"),
                       {0.01, 1000, 1, 50000},    Slider{1, 100, 1, 1000}.withFixedMidpoint(100, 0.8),  0.1f, 1.0f},
    {kRoughness,       Kind::Integer,   50,                 "Fractal Roughness", QT_TRANSLATE_NOOP("TextureNoiseUI", "Amount of detail when using Smooth Fractal or Wrinkled Fractal patterns"),
                       {0, 100},                  {0, 100}},
    {kInvert,          Kind::Bool,      false,              "Invert texture", QT_TRANSLATE_NOOP("TextureNoiseUI", "Flips the texture values from positive to negative before adding to the image")},
    {kSeamless,        Kind::Bool,      false,              "Seamless tile", QT_TRANSLATE_NOOP("TextureNoiseUI", "Check this box to create a smoothly repeating pattern")},
    {kSeed,            Kind::Integer,   1,                  "Random Seed"},
};
// clang-format on

const OlderKey TextureNoiseFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
    Older::rename(kLegacyTile, Stored::Flag, kSeamless),
    Older::rename(kLegacyDirection, Stored::Integer, kRotation),
    Older::upgrade(Conversion::LayerFill, kColorSource),
    Older::indexToChoice(kTexture),
};

// Both tables are statics of this source file. C++ sets no order between the dynamic
// initialisation of different source files, so a filter made as a global elsewhere could be
// constructed before tables that need such initialisation are filled. Of the defaults passed on
// here, a brightness noise of 10 becomes an amplitude of 0.1 in TextureNoiseFields, and an opacity
// noise of 0 an amplitude of 0.
TextureNoiseFilter::TextureNoiseFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// The answer is the same for every code and every set of parameters, which is why both arguments
// are unnamed.
int TextureNoiseFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// Spelled as in kIdentity and not marked for translation, so it reads the same in every language.
// QStringLiteral builds the string data at compile time.
QString TextureNoiseFilter::shortName() const {
    return QStringLiteral("TextureNoise");
}

} // namespace lustrane
