#include "FactoryPresetTable.h"

#include "app/SettingLookup.h"
#include "effects/animalfur/AnimalFurFilter.h"
#include "effects/animalfur/AnimalFurParameterKeys.h"
#include "effects/backlight/BacklightFilter.h"
#include "effects/bevel/BevelFilter.h"
#include "effects/brickwall/BrickWallFilter.h"
#include "effects/frame/CompoundValueText.h"
#include "effects/star/StarFilter.h"
#include "effects/texturenoise/TextureNoiseFilter.h"
#include "effects/wood/WoodFilter.h"
#include "filter/BevelCurve.h"
#include "filter/ColorGradient.h"
#include "filter/EffectFilterFactory.h"
#include "filter/GeneralFilter.h"
#include "filter/LustraneFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ScaledValue.h"
#include "filter/VTColorText.h"
#include "renderkit/shading/LightingValue.h"
#include "renderkit/values/DistanceDirectionValue.h"

#include <cmath>
#include <initializer_list>
#include <memory>

namespace lustrane::test {

namespace {

QString size(double value) {
    return ScaledValue(ScaledValue::kAdaptive, value).toString();
}
QString color(int r, int g, int b) {
    return colorToString(VTColor::fromRgb(r, g, b));
}
QString lighting(double direction, double inclination, double brightness, double highlight, int r, int g,
                 int b) {
    LightingValue light;
    light.setDefaults();
    light.direction = direction;
    light.inclination = inclination;
    light.brightness = brightness;
    light.highlightSize = highlight;
    light.color[0] = r;
    light.color[1] = g;
    light.color[2] = b;
    return light.toString();
}
QString profile(std::int32_t builtIn) {
    BevelCurveRecord record;
    BevelCurve curve;
    curve.builtInProfile = builtIn;
    curve.toRecord(record);
    return record.toString();
}

std::int32_t fixed(double x) {
    return static_cast<std::int32_t>(std::floor(x * 65536.0 + 0.5));
}

struct GradientStop {
    double location;
    int r, g, b;
};

// Colour stops at even midpoints, fading from opaque at the shape to endOpacity.
QString gradient(std::initializer_list<GradientStop> stops, double endOpacity) {
    ColorGradient value;
    for (const GradientStop& stop : stops)
        value.setColorStop(fixed(stop.location), {VTColor::fromRgb(stop.r, stop.g, stop.b), fixed(0.5)});
    value.setOpacityStop(0, {fixed(1.0), fixed(0.5)});
    value.setOpacityStop(fixed(1.0), {fixed(endOpacity), fixed(0.5)});
    ColorGradientRecord record;
    value.toRecord(record);
    return record.toString();
}
QString towards(double direction, double distance) {
    DistanceDirectionValue value;
    value.direction = direction;
    value.distance = ScaledValue(ScaledValue::kAdaptive, distance);
    return distanceDirectionToString(value);
}

std::vector<FactoryPresetDesign> makeDesigns() {
    using W = BrickWallFilter;
    using B = BevelFilter;
    using L = BacklightFilter;
    namespace F = animalfur;
    const QString brick = QStringLiteral("Brick Wall");
    const QString bevel = QStringLiteral("Bevel");
    const QString backlight = QStringLiteral("Backlight");
    const QString fur = QStringLiteral("Animal Fur");
    return {
        {brick,
         "Old Red Brick",
         "Weathered red bricks in a running bond with worn edges and pale lime mortar.",
         W::kCode,
         {{W::kBrickHeight, size(40)},
          {W::kBrickColor, color(150, 58, 38)},
          {W::kMortarColor, color(196, 188, 170)},
          {W::kMortarThickness, 22},
          {W::kMortarDepth, 30},
          {W::kColorVariation, 75},
          {W::kSurfaceDetail, 50},
          {W::kEdgeRoughness, 55},
          {W::kSeed, 7}}},
        {brick,
         "Yellow Stock",
         "Sandy yellow bricks in an English bond with dark, deeply raked joints.",
         W::kCode,
         {{W::kBrickHeight, size(35)},
          {W::kPattern, W::kEnglish},
          {W::kBrickColor, color(206, 170, 104)},
          {W::kMortarColor, color(98, 92, 84)},
          {W::kMortarThickness, 16},
          {W::kMortarDepth, 55},
          {W::kColorVariation, 55},
          {W::kSurfaceDetail, 40},
          {W::kEdgeRoughness, 35},
          {W::kSeed, 3}}},
        {brick,
         "Glazed Tiles",
         "Glossy white square tiles stacked in a grid with grey grout.",
         W::kCode,
         {{W::kBrickHeight, size(40)},
          {W::kAspectRatio, 1.0},
          {W::kPattern, W::kStack},
          {W::kBrickColor, color(228, 236, 238)},
          {W::kMortarColor, color(132, 136, 140)},
          {W::kMortarThickness, 10},
          {W::kMortarDepth, 35},
          {W::kColorVariation, 15},
          {W::kSurfaceDetail, 6},
          {W::kEdgeRoughness, 6},
          {W::kHighlight, 90}}},
        {brick,
         "Concrete Blocks",
         "Large grey blocks in a one-third running bond, rough-faced with flush joints.",
         W::kCode,
         {{W::kBrickHeight, size(80)},
          {W::kAspectRatio, 2.0},
          {W::kPattern, W::kOneThirdRunning},
          {W::kBrickColor, color(150, 148, 142)},
          {W::kMortarColor, color(178, 176, 170)},
          {W::kMortarThickness, 8},
          {W::kMortarDepth, 12},
          {W::kFlatMortar, true},
          {W::kColorVariation, 25},
          {W::kSurfaceDetail, 70},
          {W::kEdgeRoughness, 15},
          {W::kSeed, 11}}},
        {bevel,
         "Soft Pillow",
         "A wide, rounded, softly lit edge that makes the shape look padded.",
         B::kCode,
         {{B::kWidth, size(70)},
          {B::kHeight, 35},
          {B::kSmoothness, 60.0},
          {B::kRoundCorners, 60},
          {B::kProfile, profile(bevel::Button)},
          {B::kLighting, lighting(120, 50, 70, 70, 255, 255, 255)}}},
        {bevel,
         "Chiselled Stone",
         "A flat, steep cut with a rough surface, lit from the upper left.",
         B::kCode,
         {{B::kWidth, size(25)},
          {B::kHeight, 70},
          {B::kSmoothness, 2.0},
          {B::kProfile, profile(bevel::Flat)},
          {B::kDarken, 30},
          {B::kSurface, B::kRough},
          {B::kBumpDepth, 20},
          {B::kBumpSpacing, size(30)},
          {B::kLighting, lighting(135, 40, 85, 25, 255, 250, 240)},
          {B::kSeed, 5}}},
        {bevel,
         "Gilded Frame",
         "A double-rounded rim in warm golden light around an unshaded centre.",
         B::kCode,
         {{B::kWidth, size(30)},
          {B::kHeight, 60},
          {B::kSmoothness, 15.0},
          {B::kProfile, profile(bevel::DoubleRounded)},
          {B::kShadeInterior, false},
          {B::kDarken, 45},
          {B::kShadowColor, color(70, 40, 0)},
          {B::kLighting, lighting(135, 35, 100, 60, 255, 214, 120)}}},
        {bevel,
         "Hammered Metal",
         "A rolling slope over a softly dented surface, under a cool, bright light.",
         B::kCode,
         {{B::kWidth, size(45)},
          {B::kHeight, 45},
          {B::kSmoothness, 25.0},
          {B::kRoundCorners, 30},
          {B::kProfile, profile(bevel::RollingSlope)},
          {B::kSurface, B::kLumps},
          {B::kBumpDepth, 20},
          {B::kBumpSpacing, size(35)},
          {B::kLighting, lighting(60, 45, 90, 30, 235, 240, 255)},
          {B::kSeed, 9}}},
        {backlight,
         "Echo Steps",
         "Separate outlines stepping away up to the left",
         L::kCode,
         {{L::kInPreview, towards(135, 25)},
          {L::kExpand, 0},
          {L::kSlices, 6},
          {L::kStreaks, 0},
          {L::kGradient, gradient({{0, 255, 255, 255}, {1, 150, 60, 255}}, 0.25)},
          {L::kOpacity, 45}}},
        {backlight,
         "Neon Halo",
         "A cool glowing rim that spreads evenly around the shape",
         L::kCode,
         {{L::kInPreview, towards(0, 0)},
          {L::kExpand, 40},
          {L::kBlur, size(1)},
          {L::kStreaks, 15},
          {L::kSeed, 11},
          {L::kGradient, gradient({{0, 120, 255, 255}, {0.5, 40, 90, 255}, {1, 220, 40, 255}}, 0)},
          {L::kOpacity, 70}}},
        {backlight,
         "Sunburst",
         "Warm streaked rays rising from the shape's edge",
         L::kCode,
         {{L::kInPreview, towards(90, 30)},
          {L::kExpand, 0},
          {L::kStreaks, 80},
          {L::kStreakSize, size(6)},
          {L::kSeed, 3},
          {L::kGradient, gradient({{0, 255, 255, 235}, {0.35, 255, 220, 60}, {1, 255, 120, 0}}, 0)},
          {L::kOpacity, 60}}},
        {fur,
         "Bengal Tiger",
         "Short orange fur with dark, tapering tiger stripes and a warm sheen.",
         AnimalFurFilter::kCode,
         {{F::PatternType, F::Tiger},
          {F::BaseColor, color(222, 124, 36)},
          {F::SpotColor, color(26, 16, 10)},
          {F::Speckle, 15},
          {F::PatternSpacing, size(30)},
          {F::PatternVariation, 45},
          {F::MainHairDirection, 0},
          {F::HairLength, size(12)},
          {F::WaveStrength, 30},
          {F::Stiffness, 65},
          {F::Lighting, lighting(120, 45, 35, 6, 255, 240, 210)},
          {F::RandomSeed, 5}}},
        {fur,
         "Zebra Hide",
         "Bold black stripes on a creamy white, close-lying hide.",
         AnimalFurFilter::kCode,
         {{F::PatternType, F::Zebra},
          {F::BaseColor, color(238, 232, 218)},
          {F::SpotColor, color(20, 20, 22)},
          {F::Speckle, 8},
          {F::PatternSpacing, size(25)},
          {F::MainHairDirection, 0},
          {F::HairLength, size(8)},
          {F::WaveStrength, 20},
          {F::Stiffness, 75},
          {F::Lighting, lighting(20, 45, 20, 3, 255, 255, 255)},
          {F::ShadowStrength, 55},
          {F::RandomSeed, 2}}},
        {fur,
         "Long Soft Fur",
         "Long, wavy, supple hair that keeps the picture's own colours.",
         AnimalFurFilter::kCode,
         {{F::PatternType, F::OriginalImage},
          {F::HairLength, size(22)},
          {F::WaveStrength, 65},
          {F::WaveSpacing, size(60)},
          {F::Stiffness, 25},
          {F::Lighting, lighting(20, 50, 30, 5, 255, 255, 255)},
          {F::ShadowStrength, 55},
          {F::RandomSeed, 3}}},
        {fur,
         "Giraffe Coat",
         "Chestnut patches parted by a pale cream network, in short glossy hair.",
         AnimalFurFilter::kCode,
         {{F::PatternType, F::Giraffe},
          {F::BaseColor, color(236, 220, 184)},
          {F::SpotColor, color(132, 66, 26)},
          {F::Speckle, 10},
          {F::PatternSpacing, size(35)},
          {F::SpotSize, 80},
          {F::HairLength, size(7)},
          {F::WaveStrength, 25},
          {F::Stiffness, 70},
          {F::RandomSeed, 4}}},
        // Texture Noise
        {QStringLiteral("Texture Noise"),
         "Film Grain",
         "Fine, dense brightness grain over the picture, like fast film.",
         TextureNoiseFilter::kCode,
         {{TextureNoiseFilter::kHueNoise, 0},
          {TextureNoiseFilter::kSaturationNoise, 3},
          {TextureNoiseFilter::kBrightnessNoise, 16},
          {TextureNoiseFilter::kTexture, TextureNoiseFilter::kSmoothLumps},
          {TextureNoiseFilter::kFeatureWidth, size(1.5)},
          {TextureNoiseFilter::kFeatureHeight, size(1.5)}}},
        {QStringLiteral("Texture Noise"),
         "Old Parchment",
         "A warm, blotchy paper colour in place of the picture.",
         TextureNoiseFilter::kCode,
         {{TextureNoiseFilter::kColorSource, layerFillToString(LayerFillValue{LayerFillValue::kMode0,
                                                                              VTColor::fromRgb(226, 204, 156),
                                                                              VTColor::fromRgb(192, 192, 192), 1})},
          {TextureNoiseFilter::kHueNoise, 4},
          {TextureNoiseFilter::kSaturationNoise, 14},
          {TextureNoiseFilter::kBrightnessNoise, 22},
          {TextureNoiseFilter::kTexture, TextureNoiseFilter::kWrinkledFractal},
          {TextureNoiseFilter::kFeatureWidth, size(40)},
          {TextureNoiseFilter::kFeatureHeight, size(40)},
          {TextureNoiseFilter::kRoughness, 70},
          {TextureNoiseFilter::kSeed, 5}}},
        {QStringLiteral("Texture Noise"),
         "Crackle Glaze",
         "Bright ridges between small cells, as in a crazed ceramic glaze.",
         TextureNoiseFilter::kCode,
         {{TextureNoiseFilter::kHueNoise, 0},
          {TextureNoiseFilter::kSaturationNoise, 0},
          {TextureNoiseFilter::kBrightnessNoise, 24},
          {TextureNoiseFilter::kTexture, TextureNoiseFilter::kCrinkles},
          {TextureNoiseFilter::kFeatureWidth, size(6)},
          {TextureNoiseFilter::kFeatureHeight, size(6)},
          {TextureNoiseFilter::kSeed, 2}}},
        {QStringLiteral("Texture Noise"),
         "Colour Mottle",
         "Broad, soft drifts of hue and saturation across the picture.",
         TextureNoiseFilter::kCode,
         {{TextureNoiseFilter::kHueNoise, 14},
          {TextureNoiseFilter::kSaturationNoise, 18},
          {TextureNoiseFilter::kBrightnessNoise, 6},
          {TextureNoiseFilter::kFeatureWidth, size(60)},
          {TextureNoiseFilter::kFeatureHeight, size(35)},
          {TextureNoiseFilter::kRotation, 30},
          {TextureNoiseFilter::kSeed, 9}}},
        // Wood
        {QStringLiteral("Wood"),
         "Oak Floor",
         "Straight-grained oak boards, each a little lighter or darker, with dark seams.",
         WoodFilter::kCode,
         {{WoodFilter::kPanels, true},
          {WoodFilter::kOrientation, 0},
          {WoodFilter::kRingThickness, size(14)},
          {WoodFilter::kPulpColor, color(214, 170, 112)},
          {WoodFilter::kBarkColor, color(166, 112, 60)},
          {WoodFilter::kBoardWidth, size(90)},
          {WoodFilter::kBoardLength, size(30)},
          {WoodFilter::kBoardVariation, 90},
          {WoodFilter::kSeamDarkening, 60},
          {WoodFilter::kGrainOpacity, 65},
          {WoodFilter::kSeed, 4}}},
        {QStringLiteral("Wood"),
         "Knotty Pine",
         "Pale pine with wide rings bending around a few knots.",
         WoodFilter::kCode,
         {{WoodFilter::kPulpColor, color(242, 212, 158)},
          {WoodFilter::kBarkColor, color(212, 146, 80)},
          {WoodFilter::kRingThickness, size(22)},
          {WoodFilter::kCutOffset, 60},
          {WoodFilter::kKnotCount, 4},
          {WoodFilter::kKnotSize, size(20)},
          {WoodFilter::kSeed, 6}}},
        {QStringLiteral("Wood"),
         "Dark Walnut",
         "Dense, wavy dark brown rings with strong grain and relief.",
         WoodFilter::kCode,
         {{WoodFilter::kPulpColor, color(128, 82, 48)},
          {WoodFilter::kBarkColor, color(84, 50, 28)},
          {WoodFilter::kRingThickness, size(16)},
          {WoodFilter::kVariationAmount, 45},
          {WoodFilter::kVariationRoughness, 30},
          {WoodFilter::kGrainDensity, 50},
          {WoodFilter::kContrast, 40},
          {WoodFilter::kSeed, 2}}},
        {QStringLiteral("Wood"),
         "Maple Tile",
         "Light maple whose straight rings repeat seamlessly across the selection.",
         WoodFilter::kCode,
         {{WoodFilter::kSeamless, true},
          {WoodFilter::kOrientation, 0},
          {WoodFilter::kPulpColor, color(246, 226, 190)},
          {WoodFilter::kBarkColor, color(222, 180, 128)},
          {WoodFilter::kRingThickness, size(25)},
          {WoodFilter::kGrainOpacity, 40}}},
        // Star
        {QStringLiteral("Star"),
         "Gold Medal",
         "A solid gold five-pointed star with broad arms.",
         StarFilter::kCode,
         {{StarFilter::kSingleColor, true},
          {StarFilter::kColor, color(232, 186, 50)},
          {StarFilter::kIndentation, 55}}},
        {QStringLiteral("Star"),
         "Sunburst Seal",
         "A many-rayed seal with bulging rays, its colours radiating from the centre.",
         StarFilter::kCode,
         {{StarFilter::kType, StarFilter::kCurvy},
          {StarFilter::kSides, 24},
          {StarFilter::kIndentation, 18},
          {StarFilter::kBulge, 30},
          {StarFilter::kRadiate, true}}},
        {QStringLiteral("Star"),
         "Comic Burst",
         "An irregular yellow burst of long and short spikes, like a comic-book bang.",
         StarFilter::kCode,
         {{StarFilter::kType, StarFilter::kIrregular},
          {StarFilter::kSides, 16},
          {StarFilter::kIndentation, 50},
          {StarFilter::kIrregularity, 60},
          {StarFilter::kAlternation, 30},
          {StarFilter::kSingleColor, true},
          {StarFilter::kColor, color(255, 214, 40)},
          {StarFilter::kSeed, 3}}},
        {QStringLiteral("Star"),
         "Cog Wheel",
         "A steel-blue gear with flat teeth and open gaps between them.",
         StarFilter::kCode,
         {{StarFilter::kType, StarFilter::kCurvy},
          {StarFilter::kSides, 12},
          {StarFilter::kIndentation, 22},
          {StarFilter::kFlattenTips, 60},
          {StarFilter::kGap, 40},
          {StarFilter::kSingleColor, true},
          {StarFilter::kColor, color(96, 118, 142)}}},
    };
}

QString displayNameOf(std::int32_t effect) {
    for (const EffectIdentity& info : registeredEffects())
        if (info.code == effect)
            return QString::fromLatin1(info.displayName);
    return QString();
}

} // namespace

const std::vector<FactoryPresetDesign>& factoryPresetDesigns() {
    static const std::vector<FactoryPresetDesign> designs = makeDesigns();
    return designs;
}

ParameterMap factoryPresetParameters(const FactoryPresetDesign& design) {
    std::unique_ptr<IGeneralFilter, void (*)(IGeneralFilter*)> service(createGeneralFilter(nullptr, 0),
                                                                       &destroyGeneralFilter);
    auto* general = dynamic_cast<GeneralFilter*>(service.get());
    if (!general || !applySettingByName(*general, displayNameOf(design.effect)))
        return ParameterMap();
    ParameterMap& current = general->currentParameters();
    for (const auto& value : design.values)
        current.insert(value.first, value.second);
    ParameterMap saved = general->savableParameters();
    saved.insert(keys::LanguageNames, QVariantMap{{"en-us", design.name}});
    saved.insert(keys::LanguageCategories, QVariantMap{{"en-us", design.category}});
    saved.insert(keys::LanguageDescriptions, QVariantMap{{"en-us", design.description}});
    return saved;
}

} // namespace lustrane::test
