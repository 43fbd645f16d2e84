#include "effects/stonewall/StoneWallFilter.h"
#include "EffectFilterTestSupport.h"
#include "filter/values/FourCC.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ScaledValue.h"
#include "renderkit/shading/LightingValue.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

using F = StoneWallFilter;

ParameterMap defaults() {
    ParameterMap map;
    for (std::int32_t key : parameterKeysOfEffect(F::kCode))
        map.insert(key, parameterDefault(key));
    return map;
}

TEST(StoneWallFilterTest, DefinesEveryParameterWithTypeDefaultAndName) {
    F filter;
    filter.defineParameters();
    const test::NamedParameterRow rows[] = {
        {F::kStoneSize, QStringLiteral("65 1179869540"), "Stone Size"},
        {F::kSurfaceHeight, 50, "Surface Height"},
        {F::kStoneColor, QStringLiteral("RGB: 206 164 102 "), "Stone Color"},
        {F::kMortarThickness, 13, "Mortar Thickness"},
        {F::kMortarColor, QStringLiteral("RGB: 187 187 187 "), "Mortar Color"},
        {F::kColorVariation, 50, "Color Variation"},
        {F::kEdgeRoughness, 18, "Edge Roughness"},
        {F::kGrain, 40, "Add Grain"},
        {F::kFlatMortar, true, "Flat mortar"},
        {F::kSeamless, false, "Seamless tile"},
        {F::kSeed, 1, "Random Seed"},
        {F::kLighting, QVariant(), "Lighting"},
        {F::kLightBoost, 50, "Light Boost"},
    };
    const QList<std::int32_t> keys = parameterKeysOfEffect(F::kCode);
    EXPECT_EQ(test::ownKeyCount(F::kCode), 13);
    test::expectNamedParameterRows(F::kCode, rows);
    // No key is one of Swirl's, which shares the prefix.
    for (std::int32_t swirl : {fourCC("SWra"), fourCC("SWde"), fourCC("SWsl"), fourCC("SWmo"), fourCC("SWcs"),
                               fourCC("SWrs"), fourCC("SWws"), fourCC("SWst"), fourCC("SWtw")})
        EXPECT_FALSE(keys.contains(swirl)) << swirl;

    const ScaledValue size = parseScaledValue(parameterDefault(F::kStoneSize).toString());
    EXPECT_EQ(size.mode, ScaledValue::kAdaptive);
    EXPECT_EQ(size.value, 65);
    const LightingValue light(parameterDefault(F::kLighting).toString());
    EXPECT_EQ(light.direction, 60);
    EXPECT_EQ(light.inclination, 58);
    EXPECT_EQ(light.brightness, 0);
    EXPECT_EQ(light.highlightSize, 51);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(light.color.samples[c], 255);
}

TEST(StoneWallFilterTest, UpgradesOlderSettings) {
    F filter;
    filter.defineParameters();
    struct Case {
        const char* name;
        QString params;
        bool upgrade; // an older setting, converted after reading
        QVariant seamless, flat, seed;
    };
    const Case cases[] = {
        {"older, tile on, flat off, seed 7",
         test::settingParam(F::kLegacyTile, "1") + test::settingParam(F::kLegacyFlatMortar, "0") +
             test::settingParam(keys::RandomSeed, "7"),
         true, true, false, 7},
        // Whatever the defaults, an older setting without the keys has neither.
        {"older, without the keys", QString(), true, false, false, 0},
        {"current, seamless", test::settingParam(F::kSeamless, "1"), false, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = defaults();
        map.insert(keys::RandomSeed, 0); // the umbrella's common key
        QString log;
        ASSERT_TRUE(filter.readSettingElement("<setting>" + c.params + "</setting>", "StoneWall", map, log))
            << qPrintable(log);
        if (c.upgrade)
            filter.fixUpParameters(map, "StoneWall");
        else {
            EXPECT_EQ(map.value(F::kLegacyTile), QVariant(false));
            EXPECT_EQ(map.value(F::kLegacyFlatMortar), QVariant(false));
        }
        EXPECT_EQ(map.value(F::kSeamless).toBool(), c.seamless.toBool());
        EXPECT_EQ(map.value(F::kFlatMortar).toBool(), c.flat.toBool());
        if (c.seed.isValid())
            EXPECT_EQ(map.value(F::kSeed).toInt(), c.seed.toInt());
        else
            EXPECT_FALSE(map.value(F::kSeed).isValid());
    }
    // A map without the common seed leaves the seed empty, which reads as 0.
    ParameterMap map = defaults();
    filter.fixUpParameters(map, "StoneWall");
    EXPECT_FALSE(map.value(F::kSeed).isValid());
    EXPECT_EQ(map.value(F::kSeed).toInt(), 0);
}

} // namespace
