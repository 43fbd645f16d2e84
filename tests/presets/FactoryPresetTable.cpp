#include "FactoryPresetTable.h"

#include "app/SettingLookup.h"
#include "effects/animalfur/AnimalFurFilter.h"
#include "effects/animalfur/AnimalFurParameterKeys.h"
#include "effects/backlight/BacklightFilter.h"
#include "effects/bevel/BevelFilter.h"
#include "effects/brickwall/BrickWallFilter.h"
#include "effects/frame/CompoundValueText.h"
#include "effects/reptileskin/ReptileSkinFilter.h"
#include "effects/ripples/RipplesFilter.h"
#include "effects/rust/RustFilter.h"
#include "filter/BevelCurve.h"
#include "filter/ColorGradient.h"
#include "filter/EffectFilterFactory.h"
#include "filter/GeneralFilter.h"
#include "filter/LustraneFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ScaledValue.h"
#include "filter/VTColorText.h"
#include "renderkit/reflection/ReflectionMapValue.h"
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
        {QStringLiteral("Reptile Skin"),
         "Green Lizard",
         "Rounded, separate bumps of a bright green lizard hide with dark seams.",
         ReptileSkinFilter::kCode,
         {{ReptileSkinFilter::kType, ReptileSkinFilter::kLizard},
          {ReptileSkinFilter::kSkinColor,
           [] {
               LayerFillValue fill;
               fill.fillMode = LayerFillValue::kMode0;
               fill.firstColor = VTColor::fromRgb(104, 158, 58);
               return layerFillToString(fill);
           }()},
          {ReptileSkinFilter::kFeatureSize, size(45)},
          {ReptileSkinFilter::kShrinkBumps, 15},
          {ReptileSkinFilter::kFlattenBumps, 60},
          {ReptileSkinFilter::kEdges, 6.0},
          {ReptileSkinFilter::kEdgeBumps, 40},
          {ReptileSkinFilter::kSeed, 3}}},
        {QStringLiteral("Reptile Skin"),
         "Picture Python",
         "Overlapping snake scales that take their colours from the picture beneath.",
         ReptileSkinFilter::kCode,
         {{ReptileSkinFilter::kType, ReptileSkinFilter::kSnake},
          {ReptileSkinFilter::kSkinColor,
           [] {
               LayerFillValue fill;
               fill.fillMode = LayerFillValue::kMode2;
               return layerFillToString(fill);
           }()},
          {ReptileSkinFilter::kFeatureSize, size(35)},
          {ReptileSkinFilter::kEdges, 5.0},
          {ReptileSkinFilter::kDistortion, 50},
          {ReptileSkinFilter::kSeed, 5}}},
        {QStringLiteral("Reptile Skin"),
         "Desert Snake",
         "Large sandy scales, pointed and slanted, with pale edges.",
         ReptileSkinFilter::kCode,
         {{ReptileSkinFilter::kType, ReptileSkinFilter::kSnake},
          {ReptileSkinFilter::kSkinColor,
           [] {
               LayerFillValue fill;
               fill.fillMode = LayerFillValue::kMode0;
               fill.firstColor = VTColor::fromRgb(186, 150, 96);
               return layerFillToString(fill);
           }()},
          {ReptileSkinFilter::kFeatureSize, size(70)},
          {ReptileSkinFilter::kMakePointed, 60},
          {ReptileSkinFilter::kOrientation, 20},
          {ReptileSkinFilter::kEdges, -4.0},
          {ReptileSkinFilter::kSeed, 8}}},
        {QStringLiteral("Ripples"),
         "Rain on a Pond",
         "Rings from half a dozen raindrops spreading over calm water.",
         RipplesFilter::kCode,
         {{RipplesFilter::kRaindrops, 6},
          {RipplesFilter::kWavelength, size(28)},
          {RipplesFilter::kTime, 1.5},
          {RipplesFilter::kWaveAmplitude, 4},
          {RipplesFilter::kSeed, 4}}},
        {QStringLiteral("Ripples"),
         "Single Drop",
         "One drop in the middle, its wide rings mirroring a beach sky.",
         RipplesFilter::kCode,
         {{RipplesFilter::kRaindrops, 1},
          {RipplesFilter::kWavelength, size(45)},
          {RipplesFilter::kTime, 12.0},
          {RipplesFilter::kWaveAmplitude, 0},
          {RipplesFilter::kLighting, lighting(45, 55, 60, 25, 255, 255, 255)},
          {RipplesFilter::kReflectionMap,
           [] {
               ReflectionMapValue map;
               map.mode = ReflectionMapValue::kModeFromFile;
               map.factory = true;
               map.strength = 35.0;
               map.fileName = QStringLiteral("Nature - Beach.jpg");
               return formatReflectionMapValue(map);
           }()}}},
        {QStringLiteral("Ripples"),
         "Choppy Water",
         "No rings, only a lively surface of random waves.",
         RipplesFilter::kCode,
         {{RipplesFilter::kGenerator, RipplesFilter::kNoRipples},
          {RipplesFilter::kWaveAmplitude, 30},
          {RipplesFilter::kWaveWavelength, 2.5},
          {RipplesFilter::kRefraction, 80},
          {RipplesFilter::kLighting, lighting(60, 60, 20, 45, 255, 255, 255)},
          {RipplesFilter::kSeed, 2}}},
        {QStringLiteral("Rust"),
         "Weathered Steel",
         "Scattered patches of orange rust with long rain streaks running down from them.",
         RustFilter::kCode,
         {{RustFilter::kFeatureSize, size(35)},
          {RustFilter::kCoverage, 35},
          {RustFilter::kEdgeRoughness, 60},
          {RustFilter::kSoftenSpots, 15},
          {RustFilter::kRustColor, color(176, 78, 22)},
          {RustFilter::kStreakLength, size(40)},
          {RustFilter::kStreakOpacity, 65},
          {RustFilter::kSeed, 3}}},
        {QStringLiteral("Rust"),
         "Heavy Corrosion",
         "Dark, deeply pitted rust that eats up most of the surface.",
         RustFilter::kCode,
         {{RustFilter::kFeatureSize, size(55)},
          {RustFilter::kCoverage, 62},
          {RustFilter::kEdgeRoughness, 80},
          {RustFilter::kSoftenSpots, 8},
          {RustFilter::kTextureVariation, 85},
          {RustFilter::kRustColor, color(132, 52, 18)},
          {RustFilter::kStreakLength, size(25)},
          {RustFilter::kStreakOpacity, 45},
          {RustFilter::kSeed, 5}}},
        {QStringLiteral("Rust"),
         "Rust Freckles",
         "Small soft-edged spots of bright rust, without streaks.",
         RustFilter::kCode,
         {{RustFilter::kFeatureSize, size(14)},
          {RustFilter::kCoverage, 30},
          {RustFilter::kEdgeRoughness, 40},
          {RustFilter::kSoftenSpots, 35},
          {RustFilter::kTextureVariation, 30},
          {RustFilter::kRustColor, color(206, 98, 34)},
          {RustFilter::kDrawStreaks, false},
          {RustFilter::kSeed, 7}}},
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
