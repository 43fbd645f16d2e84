#include "FactoryPresetTable.h"

#include "app/SettingLookup.h"
#include "effects/bevel/BevelFilter.h"
#include "effects/brickwall/BrickWallFilter.h"
#include "filter/BevelCurve.h"
#include "filter/GeneralFilter.h"
#include "filter/LustraneFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ScaledValue.h"
#include "filter/VTColorText.h"
#include "renderkit/LightingValue.h"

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

std::vector<FactoryPresetDesign> makeDesigns() {
    using W = BrickWallFilter;
    using B = BevelFilter;
    const QString brick = QStringLiteral("Brick Wall");
    const QString bevel = QStringLiteral("Bevel");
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
    };
}

QString displayNameOf(std::int32_t effect) {
    for (const LustraneFilter::EffectInfo& info : LustraneFilter::kEffects)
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
