#include "FactoryPresetTable.h"

#include "app/SettingLookup.h"
#include "effects/animalfur/AnimalFurFilter.h"
#include "effects/animalfur/AnimalFurParameterKeys.h"
#include "effects/backlight/BacklightFilter.h"
#include "effects/bevel/BevelFilter.h"
#include "effects/brickwall/BrickWallFilter.h"
#include "effects/brushedmetal/BrushedMetalFilter.h"
#include "effects/clouds/CloudsFilter.h"
#include "effects/corona/CoronaFilter.h"
#include "effects/diamondplate/DiamondPlateFilter.h"
#include "effects/drip/DripFilter.h"
#include "effects/electrify/ElectrifyFilter.h"
#include "effects/frame/CompoundValueText.h"
#include "effects/squint/SquintFilter.h"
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

QString reflection(const char* file, double strength, double blur) {
    ReflectionMapValue value;
    value.mode = ReflectionMapValue::kModeFromFile;
    value.factory = true;
    value.strength = strength;
    value.blur = blur;
    value.fileName = QString::fromLatin1(file);
    value.displayName = reflectionMapDisplayName(value.fileName);
    return formatReflectionMapValue(value);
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
    using C = CloudsFilter;
    using M = BrushedMetalFilter;
    const QString metal = QStringLiteral("Brushed Metal");
    using D = DiamondPlateFilter;
    const QString plate = QStringLiteral("Diamond Plate");
    const QString clouds = QStringLiteral("Clouds");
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
        {clouds,
         "Summer Afternoon",
         "Scattered fair-weather clouds drifting under a deep blue sky.",
         C::kCode,
         {{C::kPuffSize, 160},
          {C::kCoverage, 35},
          {C::kEdgeSharpness, 70},
          {C::kCloudMode, C::kFluffy},
          {C::kBaseColor, color(200, 204, 212)},
          {C::kViewElevation, 10},
          {C::kCloudHeight, 50},
          {C::kZenithColor, color(24, 88, 196)},
          {C::kHorizonColor, color(150, 190, 226)},
          {C::kHaze, 45},
          {C::kSeed, 5}}},
        {clouds,
         "Storm Front",
         "A low, heavy ceiling of dark, churning cloud over a leaden horizon.",
         C::kCode,
         {{C::kPuffSize, 200},
          {C::kCoverage, 62},
          {C::kEdgeSharpness, 60},
          {C::kCloudMode, C::kPuffy},
          {C::kBaseColor, color(48, 52, 60)},
          {C::kEdgeColor, color(178, 182, 190)},
          {C::kViewElevation, 4},
          {C::kCloudHeight, 40},
          {C::kZenithColor, color(84, 96, 116)},
          {C::kHorizonColor, color(150, 154, 158)},
          {C::kHaze, 50},
          {C::kSkyGradient, 60},
          {C::kSeed, 11}}},
        {clouds,
         "Sunset Wisps",
         "Thin streaks of pink cloud high above a warm evening horizon.",
         C::kCode,
         {{C::kPuffSize, 220},
          {C::kCoverage, 18},
          {C::kEdgeSharpness, 65},
          {C::kBaseColor, color(226, 120, 150)},
          {C::kEdgeColor, color(255, 196, 176)},
          {C::kFieldOfView, 60},
          {C::kCloudHeight, 90},
          {C::kZenithColor, color(36, 44, 110)},
          {C::kHorizonColor, color(246, 150, 80)},
          {C::kHaze, 35},
          {C::kSkyGradient, 45},
          {C::kSeed, 3}}},
        {clouds,
         "Seamless Overcast",
         "A soft grey cloud pattern that tiles seamlessly, with no sky behind it.",
         C::kCode,
         {{C::kPuffSize, 120},
          {C::kCoverage, 70},
          {C::kEdgeSharpness, 25},
          {C::kSeamless, true},
          {C::kDrawSky, false},
          {C::kBaseColor, color(150, 156, 164)},
          {C::kEdgeColor, color(226, 228, 232)},
          {C::kSeed, 9}}},
        {metal,
         "Stainless Steel",
         "Cool grey steel with fine horizontal grain and a broad soft sheen.",
         M::kCode,
         {{M::kDirection, 0},
          {M::kMetalColor, color(204, 208, 212)},
          {M::kHighlightSharpness, 55},
          {M::kGrainContrast, 45},
          {M::kGrainLength, size(120)},
          {M::kSeed, 2}}},
        {metal,
         "Turned Brass",
         "Warm brass turned on a lathe: fine concentric rings with a bright cross of light.",
         M::kCode,
         {{M::kStyle, M::kCircular},
          {M::kDirection, 45},
          {M::kMetalColor, color(214, 178, 92)},
          {M::kHighlightSharpness, 60},
          {M::kGrainContrast, 70},
          {M::kGrainLength, size(4)},
          {M::kSeed, 6}}},
        {metal,
         "Engine Turned",
         "Overlapping spot-turned swirls, as on a machined aluminium panel.",
         M::kCode,
         {{M::kStyle, M::kHandBrushed},
          {M::kDirection, 120},
          {M::kMetalColor, color(220, 222, 226)},
          {M::kHighlightSharpness, 25},
          {M::kGrainContrast, 60},
          {M::kGrainLength, size(3)},
          {M::kBrushSize, size(22)},
          {M::kBrushDensity, 60},
          {M::kBrushVariation, 70},
          {M::kSeed, 4}}},
        {plate,
         "Worn Steel Tread",
         "Dull, scuffed steel tread plate with low, rounded bars.",
         D::kCode,
         {{D::kFeatureSize, size(35)},
          {D::kDiamondHeight, 55},
          {D::kSmoothness, 75},
          {D::kRoughness, 65},
          {D::kMetalColor, color(170, 172, 176)},
          {D::kReflectionMap, reflection("Indoor - Office Space.jpg", 40, 30)},
          {D::kLighting, lighting(120, 50, 70, 60, 255, 255, 255)},
          {D::kSeed, 3}}},
        {plate,
         "Bright Aluminium Checker",
         "Polished aluminium checker plate with long, crisp bars.",
         D::kCode,
         {{D::kFeatureSize, size(30)},
          {D::kAspectRatio, 4.0},
          {D::kDiamondHeight, 90},
          {D::kBevel, 45},
          {D::kTaper, 20},
          {D::kSmoothness, 30},
          {D::kRoughness, 5},
          {D::kMetalColor, color(232, 234, 238)},
          {D::kReflectionMap, reflection("Indoor - Office Space.jpg", 100, 0)},
          {D::kSeed, 2}}},
        {plate,
         "Brass Deck Plate",
         "Warm brass tread laid square to the edges, under a bright beach sky.",
         D::kCode,
         {{D::kFeatureSize, size(45)},
          {D::kAspectRatio, 2.5},
          {D::kOrientation, 0},
          {D::kSmoothness, 60},
          {D::kRoughness, 25},
          {D::kMetalColor, color(214, 176, 96)},
          {D::kReflectionMap, reflection("Nature - Beach.jpg", 30, 10)},
          {D::kSeed, 8}}},
        // Drip
        {QStringLiteral("Drip"),
         "Wet Paint",
         "Fresh paint running off the lower edges in many thin, even streaks; the shape keeps its form.",
         DripFilter::kCode,
         {{DripFilter::kMeltLength, size(0)},
          {DripFilter::kDripLength, size(30)},
          {DripFilter::kWidth, size(10)},
          {DripFilter::kDensity, 80},
          {DripFilter::kTaper, 30},
          {DripFilter::kDribble, 10},
          {DripFilter::kShadowStrength, 60},
          {DripFilter::kSeed, 5}}},
        {QStringLiteral("Drip"),
         "Candle Wax",
         "The shape sags like warm wax and gathers at the bottom, with a few short, wide drops.",
         DripFilter::kCode,
         {{DripFilter::kMeltLength, size(25)},
          {DripFilter::kRippleWidth, size(40)},
          {DripFilter::kPooling, 60},
          {DripFilter::kDripLength, size(10)},
          {DripFilter::kWidth, size(30)},
          {DripFilter::kDensity, 20},
          {DripFilter::kTaper, 10},
          {DripFilter::kLighting, lighting(110, 55, 40, 70, 255, 244, 220)},
          {DripFilter::kShadowStrength, 45},
          {DripFilter::kShadowColor, color(90, 60, 30)},
          {DripFilter::kSeed, 3}}},
        {QStringLiteral("Drip"),
         "Slow Honey",
         "Long, glossy drips that narrow to fine threads before their rounded ends.",
         DripFilter::kCode,
         {{DripFilter::kMeltLength, size(5)},
          {DripFilter::kDripLength, size(45)},
          {DripFilter::kWidth, size(25)},
          {DripFilter::kDensity, 40},
          {DripFilter::kTaper, 85},
          {DripFilter::kDribble, 35},
          {DripFilter::kLighting, lighting(127, 63, 70, 40, 255, 255, 255)},
          {DripFilter::kShadowStrength, 80},
          {DripFilter::kShadowColor, color(60, 30, 0)},
          {DripFilter::kCoverage, 90},
          {DripFilter::kSeed, 11}}},
        // Electrify
        {QStringLiteral("Electrify"),
         "Storm Sparks",
         "Many thin white sparks with a violet haze, leaping straight out of every edge.",
         ElectrifyFilter::kCode,
         {{ElectrifyFilter::kSpacing, size(12)},
          {ElectrifyFilter::kLength, size(20)},
          {ElectrifyFilter::kThickness, 25},
          {ElectrifyFilter::kJaggedness, 70},
          {ElectrifyFilter::kBranching, 40},
          {ElectrifyFilter::kRadiate, false},
          {ElectrifyFilter::kGlowWidth, 30},
          {ElectrifyFilter::kGlowOpacity, 60},
          {ElectrifyFilter::kOuterColor, color(150, 60, 255)},
          {ElectrifyFilter::kSeed, 4}}},
        {QStringLiteral("Electrify"),
         "Green Plasma",
         "Long, heavy arcs of toxic green light radiating from the shape, with a wide glow.",
         ElectrifyFilter::kCode,
         {{ElectrifyFilter::kSpacing, size(35)},
          {ElectrifyFilter::kLength, size(50)},
          {ElectrifyFilter::kThickness, 60},
          {ElectrifyFilter::kJaggedness, 45},
          {ElectrifyFilter::kBranching, 70},
          {ElectrifyFilter::kBranchSpread, 40},
          {ElectrifyFilter::kGlowWidth, 45},
          {ElectrifyFilter::kGlowOpacity, 70},
          {ElectrifyFilter::kInnerColor, color(230, 255, 210)},
          {ElectrifyFilter::kOuterColor, color(40, 220, 40)},
          {ElectrifyFilter::kSeed, 8}}},
        {QStringLiteral("Electrify"),
         "Static Crackle",
         "Short, crooked orange crackles close to the edge, thick with tiny branches.",
         ElectrifyFilter::kCode,
         {{ElectrifyFilter::kSpacing, size(15)},
          {ElectrifyFilter::kLength, size(12)},
          {ElectrifyFilter::kThickness, 35},
          {ElectrifyFilter::kJaggedness, 95},
          {ElectrifyFilter::kBranching, 90},
          {ElectrifyFilter::kBranchSpread, 85},
          {ElectrifyFilter::kRadiate, false},
          {ElectrifyFilter::kGlowWidth, 20},
          {ElectrifyFilter::kGlowOpacity, 45},
          {ElectrifyFilter::kInnerColor, color(255, 250, 220)},
          {ElectrifyFilter::kOuterColor, color(255, 120, 0)},
          {ElectrifyFilter::kSeed, 2}}},
        // Corona
        {QStringLiteral("Corona"),
         "Solar Flare",
         "Long, pointed streaks of orange light fanning out from the centre of the shape.",
         CoronaFilter::kCode,
         {{CoronaFilter::kRadius, size(60)},
          {CoronaFilter::kFlareWidth, size(35)},
          {CoronaFilter::kStretch, 45},
          {CoronaFilter::kWaver, 15},
          {CoronaFilter::kBlur, 10},
          {CoronaFilter::kSeed, 6}}},
        {QStringLiteral("Corona"),
         "Ring of Fire",
         "Fiery, turbulent wisps licking outward from every edge of the selection.",
         CoronaFilter::kCode,
         {{CoronaFilter::kType, CoronaFilter::kTurbulent},
          {CoronaFilter::kRadius, size(25)},
          {CoronaFilter::kFlareWidth, size(40)},
          {CoronaFilter::kStretch, 30},
          {CoronaFilter::kWaver, 40},
          {CoronaFilter::kRadiateFromSelection, true},
          {CoronaFilter::kSeed, 3}}},
        {QStringLiteral("Corona"),
         "Cold Aura",
         "A pale blue, softly wavering halo of fine rays.",
         CoronaFilter::kCode,
         {{CoronaFilter::kRadius, size(35)},
          {CoronaFilter::kFlareWidth, size(20)},
          {CoronaFilter::kWaver, 60},
          {CoronaFilter::kBlur, 25},
          {CoronaFilter::kOpacity, 80},
          {CoronaFilter::kGradient,
           gradient({{0, 255, 255, 255}, {0.35, 140, 200, 255}, {1, 30, 60, 200}}, 0)},
          {CoronaFilter::kSeed, 9}}},
        {QStringLiteral("Squint"),
         "Soft Outlines",
         "Broad, glowing outlines of the main shapes, as seen through half-closed eyes.",
         SquintFilter::kCode,
         {{SquintFilter::kGhostRadius, size(20)}, {SquintFilter::kStreakBrightness, 60}}},
        {QStringLiteral("Squint"),
         "Fine Edges",
         "Crisp thin lines along every edge of the picture.",
         SquintFilter::kCode,
         {{SquintFilter::kGhostRadius, size(2)}, {SquintFilter::kStreakBrightness, 40}}},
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
