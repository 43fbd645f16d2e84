#include "effects/wood/WoodFilter.h"
#include "EffectFilterTestSupport.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

using F = WoodFilter;

ParameterMap defaults() {
    ParameterMap map;
    for (std::int32_t key : parameterKeysOfEffect(F::kCode))
        map.insert(key, parameterDefault(key));
    return map;
}

TEST(WoodFilterTest, DefinesTwentyOneParametersWithTheirDefaults) {
    F filter;
    filter.defineParameters();
    const test::ParameterRow rows[] = {
        {F::kRingThickness, QVariant::String, QStringLiteral("31 1179869540"), "Ring Thickness"},
        {F::kCutOffset, QVariant::Int, 100, "Cut Offset"},
        {F::kPulpColor, QVariant::String, QStringLiteral("RGB: 247 214 156 "), "Pulp Color"},
        {F::kBarkColor, QVariant::String, QStringLiteral("RGB: 233 147 77 "), "Bark Color"},
        {F::kVariationAmount, QVariant::Int, 30, "Variation Amount"},
        {F::kVariationRoughness, QVariant::Int, 10, "Variation Roughness"},
        {F::kContrast, QVariant::Int, 25, "Contrast"},
        {F::kOrientation, QVariant::Int, 90, "Wood Orientation"},
        {F::kSeamless, QVariant::Bool, false, "Check this box to create a smoothly repeating pattern"},
        {F::kSeed, QVariant::Int, 1, "Random Seed"},
        {F::kKnotCount, QVariant::Int, 0, "Number of Knots"},
        {F::kKnotSize, QVariant::String, QStringLiteral("14 1179869540"), "Knot Size"},
        {F::kGrainSize, QVariant::Int, 40, "Grain Size"},
        {F::kGrainAspect, QVariant::Double, 5.0, "Grain Aspect Ratio"},
        {F::kGrainDensity, QVariant::Int, 32, "Grain Density"},
        {F::kGrainOpacity, QVariant::Int, 55, "Grain Opacity"},
        {F::kPanels, QVariant::Bool, false, "Divide Into Panels"},
        {F::kBoardLength, QVariant::String, QStringLiteral("50 1179869540"), "Board Length"},
        {F::kBoardWidth, QVariant::String, QStringLiteral("50 1179869540"), "Board Width"},
        {F::kSeamDarkening, QVariant::Int, 25, "Darken Seams"},
        {F::kBoardVariation, QVariant::Int, 55, "Board Color Variation"},
    };
    EXPECT_EQ(test::ownKeyCount(F::kCode), 21);
    test::expectParameterRows(F::kCode, rows);
    EXPECT_EQ(F().outputLayerMode(0, ParameterMap()), 1);
}

TEST(WoodFilterTest, UpgradesTileAndSeed) {
    F filter;
    filter.defineParameters();
    struct Case {
        const char* name;
        QString params;
        bool seamless;
        QVariant seed;
    };
    const Case cases[] = {
        {"nothing older", QString(), false, QVariant()},
        {"tile on", test::settingParam(F::kLegacyTile, "1"), true, QVariant()},
        {"seed", test::settingParam(keys::RandomSeed, "42"), false, QVariant(42)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = defaults();
        map.insert(keys::RandomSeed, 0);
        if (!c.seed.isValid())
            map.remove(keys::RandomSeed);
        map.insert(F::kLegacyTile, QStringLiteral("left over"));
        QString log;
        ASSERT_TRUE(filter.readSettingElement("<setting>" + c.params + "</setting>", "Wood", map, log))
            << qPrintable(log);
        filter.fixUpParameters(map, "Wood");
        EXPECT_EQ(map.value(F::kSeamless).toBool(), c.seamless);
        EXPECT_TRUE(map.contains(keys::RandomSeed));
        EXPECT_EQ(map.value(F::kSeed).isValid(), c.seed.isValid());
        if (c.seed.isValid()) {
            EXPECT_EQ(map.value(F::kSeed).toInt(), c.seed.toInt());
        }
    }
}

} // namespace
