/*
 * Pins down the wood effect's 21 parameters and the way settings saved under older keys are
 * carried into the current ones. Both tests call defineParameters first, because the defaults and
 * the row checks look the keys up by effect code. The upgrade test then follows the load path:
 * start from the defaults, let readSettingElement write the saved values into the map, and let
 * fixUpParameters translate the old tile and seed keys.
 */
#include "effects/wood/WoodFilter.h"
#include "EffectFilterTestSupport.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

ParameterMap woodDefaults() {
    ParameterMap map;
    for (std::int32_t key : parameterKeysOfEffect(WoodFilter::kCode))
        map.insert(key, parameterDefault(key));
    return map;
}

TEST(WoodFilterTest, DefinesTwentyOneParametersWithTheirDefaults) {
    WoodFilter filter;
    filter.defineParameters();
    const test::ParameterRow rows[] = {
        {WoodFilter::kRingThickness, QVariant::String, QStringLiteral("31 1179869540"), "Ring Thickness"},
        {WoodFilter::kCutOffset, QVariant::Int, 100, "Cut Offset"},
        {WoodFilter::kPulpColor, QVariant::String, QStringLiteral("RGB: 247 214 156 "), "Pulp Color"},
        {WoodFilter::kBarkColor, QVariant::String, QStringLiteral("RGB: 233 147 77 "), "Bark Color"},
        {WoodFilter::kVariationAmount, QVariant::Int, 30, "Variation Amount"},
        {WoodFilter::kVariationRoughness, QVariant::Int, 10, "Variation Roughness"},
        {WoodFilter::kContrast, QVariant::Int, 25, "Contrast"},
        {WoodFilter::kOrientation, QVariant::Int, 90, "Wood Orientation"},
        {WoodFilter::kSeamless, QVariant::Bool, false,
         "Check this box to create a smoothly repeating pattern"},
        {WoodFilter::kSeed, QVariant::Int, 1, "Random Seed"},
        {WoodFilter::kKnotCount, QVariant::Int, 0, "Number of Knots"},
        {WoodFilter::kKnotSize, QVariant::String, QStringLiteral("14 1179869540"), "Knot Size"},
        {WoodFilter::kGrainSize, QVariant::Int, 40, "Grain Size"},
        {WoodFilter::kGrainAspect, QVariant::Double, 5.0, "Grain Aspect Ratio"},
        {WoodFilter::kGrainDensity, QVariant::Int, 32, "Grain Density"},
        {WoodFilter::kGrainOpacity, QVariant::Int, 55, "Grain Opacity"},
        {WoodFilter::kPanels, QVariant::Bool, false, "Divide Into Panels"},
        {WoodFilter::kBoardLength, QVariant::String, QStringLiteral("50 1179869540"), "Board Length"},
        {WoodFilter::kBoardWidth, QVariant::String, QStringLiteral("50 1179869540"), "Board Width"},
        {WoodFilter::kSeamDarkening, QVariant::Int, 25, "Darken Seams"},
        {WoodFilter::kBoardVariation, QVariant::Int, 55, "Board Color Variation"},
    };
    // The count goes with the 21 rows above, so adding a parameter to the effect means changing
    // both.
    EXPECT_EQ(test::ownKeyCount(WoodFilter::kCode), 21);
    test::expectParameterRows(WoodFilter::kCode, rows);
    EXPECT_EQ(WoodFilter().outputLayerMode(0, ParameterMap()), 1);
}

TEST(WoodFilterTest, UpgradesTileAndSeed) {
    WoodFilter filter;
    filter.defineParameters();
    struct Case {
        const char* name;
        QString params;
        bool seamless;
        // Invalid stands for a setting without an old seed; the loop then also takes that key out
        // of the starting map.
        QVariant seed;
    };
    const Case cases[] = {
        {"nothing older", QString(), false, QVariant()},
        {"tile on", test::settingParam(WoodFilter::kLegacyTile, "1"), true, QVariant()},
        {"seed", test::settingParam(keys::RandomSeed, "42"), false, QVariant(42)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = woodDefaults();
        // The old seed key has to be in the map before reading, since the reader logs and skips a
        // keyid that the map lacks. In the seed case 42 replaces this 0.
        map.insert(keys::RandomSeed, 0);
        if (!c.seed.isValid())
            map.remove(keys::RandomSeed);
        // Gives the reader an entry to overwrite with "1". The text itself must not count as on:
        // when the setting says nothing about tiling, kSeamless has to end up false.
        map.insert(WoodFilter::kLegacyTile, QStringLiteral("left over"));
        QString log;
        ASSERT_TRUE(filter.readSettingElement("<setting>" + c.params + "</setting>", "Wood", map, log))
            << qPrintable(log);
        filter.fixUpParameters(map, "Wood");
        EXPECT_EQ(map.value(WoodFilter::kSeamless).toBool(), c.seamless);
        // Holds for the first two cases as well, where the key was removed before reading, so an
        // entry must exist again after the fix-up.
        EXPECT_TRUE(map.contains(keys::RandomSeed));
        // Without an old seed the value is expected to be invalid, although woodDefaults had
        // stored the registered default 1 there.
        EXPECT_EQ(map.value(WoodFilter::kSeed).isValid(), c.seed.isValid());
        if (c.seed.isValid()) {
            EXPECT_EQ(map.value(WoodFilter::kSeed).toInt(), c.seed.toInt());
        }
    }
}

} // namespace
