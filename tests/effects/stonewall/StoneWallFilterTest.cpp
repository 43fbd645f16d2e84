/*
 * Checks the stone wall's parameter table and the conversion of its older settings. The defaults
 * come from the parameter registry, which defineParameters is called to fill at the start of each
 * test. The upgrade test reads a small setting text over a map of defaults, runs fixUpParameters
 * where the case is an older setting, and then compares the tile, mortar and seed values.
 */
#include "effects/stonewall/StoneWallFilter.h"
#include "EffectFilterTestSupport.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/FourCC.h"
#include "filter/values/ScaledValue.h"
#include "renderkit/shading/LightingValue.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

// Builds the map by looking up each of the effect's keys in the registry, so it should be called
// after defineParameters, as the upgrade test does.
ParameterMap stoneWallDefaults() {
    ParameterMap map;
    for (std::int32_t key : parameterKeysOfEffect(StoneWallFilter::kCode))
        map.insert(key, parameterDefault(key));
    return map;
}

TEST(StoneWallFilterTest, DefinesEveryParameterWithTypeDefaultAndName) {
    StoneWallFilter filter;
    filter.defineParameters();
    // The Lighting row gives no default; that text is parsed further down and checked field by
    // field.
    const test::NamedParameterRow rows[] = {
        {StoneWallFilter::kStoneSize, QStringLiteral("65 1179869540"), "Stone Size"},
        {StoneWallFilter::kSurfaceHeight, 50, "Surface Height"},
        {StoneWallFilter::kStoneColor, QStringLiteral("RGB: 206 164 102 "), "Stone Color"},
        {StoneWallFilter::kMortarThickness, 13, "Mortar Thickness"},
        {StoneWallFilter::kMortarColor, QStringLiteral("RGB: 187 187 187 "), "Mortar Color"},
        {StoneWallFilter::kColorVariation, 50, "Color Variation"},
        {StoneWallFilter::kEdgeRoughness, 18, "Edge Roughness"},
        {StoneWallFilter::kGrain, 40, "Add Grain"},
        {StoneWallFilter::kFlatMortar, true, "Flat mortar"},
        {StoneWallFilter::kSeamless, false, "Seamless tile"},
        {StoneWallFilter::kSeed, 1, "Random Seed"},
        {StoneWallFilter::kLighting, QVariant(), "Lighting"},
        {StoneWallFilter::kLightBoost, 50, "Light Boost"},
    };
    const QList<std::int32_t> keys = parameterKeysOfEffect(StoneWallFilter::kCode);
    // The count catches a parameter that was added to the effect without a row in the table above.
    EXPECT_EQ(test::ownKeyCount(StoneWallFilter::kCode), 13);
    test::expectNamedParameterRows(StoneWallFilter::kCode, rows);
    // No key is one of Swirl's, which shares the prefix.
    for (std::int32_t swirl : {fourCC("SWra"), fourCC("SWde"), fourCC("SWsl"), fourCC("SWmo"), fourCC("SWcs"),
                               fourCC("SWrs"), fourCC("SWws"), fourCC("SWst"), fourCC("SWtw")})
        EXPECT_FALSE(keys.contains(swirl)) << swirl;

    // Parsing the stored text shows that its second number selects the adaptive mode, so 65 is a
    // relative size and not a pixel count.
    const ScaledValue size = parseScaledValue(parameterDefault(StoneWallFilter::kStoneSize).toString());
    EXPECT_EQ(size.mode, ScaledValue::kAdaptive);
    EXPECT_EQ(size.value, 65);
    const LightingValue light(parameterDefault(StoneWallFilter::kLighting).toString());
    EXPECT_EQ(light.direction, 60);
    EXPECT_EQ(light.inclination, 58);
    EXPECT_EQ(light.brightness, 0);
    EXPECT_EQ(light.highlightSize, 51);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(light.color.samples[c], 255);
}

TEST(StoneWallFilterTest, UpgradesOlderSettings) {
    StoneWallFilter filter;
    filter.defineParameters();
    struct Case {
        const char* name;
        QString params;
        bool upgrade; // an older setting, converted after reading
        QVariant seamless, flat, seed;
    };
    // Flat mortar is on by default, so the two older cases show that conversion overwrites the
    // default: one with the stored 0, the other with false for the absent key. The current setting
    // is not converted and keeps the defaults it does not name, flat mortar on and seed 1.
    const Case cases[] = {
        {"older, tile on, flat off, seed 7",
         test::settingParam(StoneWallFilter::kLegacyTile, "1") +
             test::settingParam(StoneWallFilter::kLegacyFlatMortar, "0") +
             test::settingParam(keys::RandomSeed, "7"),
         true, true, false, 7},
        // Whatever the defaults, an older setting without the keys has neither.
        {"older, without the keys", QString(), true, false, false, 0},
        {"current, seamless", test::settingParam(StoneWallFilter::kSeamless, "1"), false, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = stoneWallDefaults();
        // This goes in before the setting is read, so a seed in the text, such as 7 in the first
        // case, replaces it. In the second case the 0 stays and ends up as the wall's own seed.
        map.insert(keys::RandomSeed, 0); // the umbrella's common key
        QString log;
        ASSERT_TRUE(filter.readSettingElement("<setting>" + c.params + "</setting>", "StoneWall", map, log))
            << qPrintable(log);
        // Conversion must be left out for a current setting: it takes seamless, flat mortar and
        // seed from the older keys and would replace the values just read.
        if (c.upgrade)
            filter.fixUpParameters(map, "StoneWall");
        else {
            // Both older keys stand at false after a current setting is read, although its
            // seamless value is on; reading does not copy the new value back.
            EXPECT_EQ(map.value(StoneWallFilter::kLegacyTile), QVariant(false));
            EXPECT_EQ(map.value(StoneWallFilter::kLegacyFlatMortar), QVariant(false));
        }
        EXPECT_EQ(map.value(StoneWallFilter::kSeamless).toBool(), c.seamless.toBool());
        EXPECT_EQ(map.value(StoneWallFilter::kFlatMortar).toBool(), c.flat.toBool());
        if (c.seed.isValid())
            EXPECT_EQ(map.value(StoneWallFilter::kSeed).toInt(), c.seed.toInt());
        else
            EXPECT_FALSE(map.value(StoneWallFilter::kSeed).isValid());
    }
    // A map without the common seed leaves the seed empty, which reads as 0.
    ParameterMap map = stoneWallDefaults();
    // The map starts with the default seed of 1, and conversion replaces even that with an invalid
    // value when there is no common seed to take. An invalid QVariant gives 0 from toInt, so code
    // that reads the seed as a number still works.
    filter.fixUpParameters(map, "StoneWall");
    EXPECT_FALSE(map.value(StoneWallFilter::kSeed).isValid());
    EXPECT_EQ(map.value(StoneWallFilter::kSeed).toInt(), 0);
}

} // namespace
