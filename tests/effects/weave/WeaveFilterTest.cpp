/*
 * Checks the weave effect up to the point where drawing would start: the parameters it defines,
 * the upgrade of older settings, and the numbers derived from both. Parameters travel as a map in
 * which widths and fills are packed into text; WeaveSettings::read turns that map into pixel sizes
 * and decisions, and fitWeave adjusts sizes and angle so that a seamless tile holds whole repeats.
 * Older settings pass through readSettingElement and then fixUpParameters, in that order, because
 * the second works on the keys the first has put into the map. Fills are unpacked with
 * layerFillFromString before they are compared.
 */
#include "effects/weave/WeaveFilter.h"
#include "EffectFilterTestSupport.h"
#include "effects/frame/CompoundValueText.h"
#include "effects/weave/WeaveSettings.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/VTColorText.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

VTColor weaveRgb(int r, int g, int b) {
    return VTColor::fromRgb(r, g, b);
}

TEST(WeaveFilterTest, DefinesEveryParameterWithTypeDefaultAndName) {
    WeaveFilter filter;
    filter.defineParameters();
    // Columns are key, type number, default and display name. Switches have type 1, whole numbers
    // type 2, and widths stored as text type 10.
    const test::ParameterRow rows[] = {
        {WeaveFilter::kPattern, 2, WeaveFilter::kPlain, "Pattern"},
        {WeaveFilter::kOrientation, 2, 0, "Texture Orientation"},
        {WeaveFilter::kRibbonWidth, 10, QStringLiteral("51 1179869540"), "Ribbon Width"},
        {WeaveFilter::kGapWidth, 2, 20, "Gap Width"},
        {WeaveFilter::kShadowStrength, 2, 60, "Shadow Strength"},
        {WeaveFilter::kSeamless, 1, false, "Seamless tile"},
        {WeaveFilter::kSeed, 2, 1, "Random Seed"},
        {WeaveFilter::kThreadDetail, 2, 25, "Thread Detail"},
        {WeaveFilter::kSmearLength, 10, QStringLiteral("8 1179869540"), "Thread Smear Length"},
        {WeaveFilter::kSmearOriginal, 1, false, "Smear original image"},
        {WeaveFilter::kDistortion, 2, 0, "Distortion Amount"},
        {WeaveFilter::kRoughness, 2, 0, "Edge Roughness"},
    };
    test::expectParameterRows(WeaveFilter::kCode, rows);
    // The twelve rows plus the ribbon colour and the gap fill make 14, so a parameter added
    // without a check here breaks the count.
    EXPECT_EQ(test::ownKeyCount(WeaveFilter::kCode), 14);
    EXPECT_EQ(parameterDisplayName(WeaveFilter::kRibbonColor), QStringLiteral("Ribbon Color"));
    EXPECT_EQ(parameterDisplayName(WeaveFilter::kGapFill), QStringLiteral("Gap Fill"));
    // The two fills are unpacked first, because a single default text holds a mode and two
    // colours.
    const LayerFillValue ribbons =
        layerFillFromString(parameterDefault(WeaveFilter::kRibbonColor).toString(), true);
    EXPECT_EQ(ribbons.fillMode, LayerFillValue::kMode0);
    EXPECT_EQ(ribbons.firstColor, weaveRgb(249, 253, 137));
    EXPECT_EQ(ribbons.secondColor, weaveRgb(133, 221, 152));
    const LayerFillValue gaps = layerFillFromString(parameterDefault(WeaveFilter::kGapFill).toString(), true);
    EXPECT_EQ(gaps.fillMode, LayerFillValue::kMode2);
    EXPECT_EQ(gaps.firstColor, weaveRgb(0, 0, 0));
    EXPECT_EQ(gaps.secondColor, weaveRgb(192, 192, 192));
}

TEST(WeaveFilterTest, UpgradesOlderSettings) {
    WeaveFilter filter;
    filter.defineParameters();
    // The current ribbon defaults are 249, 253, 137 and 133, 221, 152. Finding grey in the ribbons
    // therefore shows that the upgrade rewrote the fill and did not just leave the default in the
    // map.
    const VTColor grey = weaveRgb(192, 192, 192);
    const QString dark = colorToString(weaveRgb(10, 20, 30));
    const QString red = colorToString(weaveRgb(255, 0, 0));
    struct Case {
        const char* name;
        QString params;
        bool seamless;
        int orientation;
        std::int32_t ribbonMode;
        VTColor ribbonFirst, ribbonSecond;
        std::int32_t gapMode;
        VTColor gapFirst;
    };
    // For the ribbons, a kLegacyFromOriginal of 1 gives kMode2, while 2 or a missing key gives
    // kMode0. For the gaps, the code 1718174257 gives kMode1 and a missing key kMode0.
    const Case cases[] = {
        // Mode 0 becomes 'fiB0'; the empty colour texts keep the grey default.
        {"without older keys", QString(), false, 0, LayerFillValue::kMode0, grey, grey,
         LayerFillValue::kMode0, grey},
        // The second colour repeats the first when its text is missing.
        {"original colours, one colour",
         test::settingParam(WeaveFilter::kLegacyFromOriginal, "1") +
             test::settingParam(WeaveFilter::kLegacyFirstColor, dark),
         false, 0, LayerFillValue::kMode2, weaveRgb(10, 20, 30), weaveRgb(10, 20, 30), LayerFillValue::kMode0,
         grey},
        {"from original 2 is solid", test::settingParam(WeaveFilter::kLegacyFromOriginal, "2"), false, 0,
         LayerFillValue::kMode0, grey, grey, LayerFillValue::kMode0, grey},
        {"transparent red gaps",
         test::settingParam(WeaveFilter::kLegacyFillMode, "1718174257") +
             test::settingParam(WeaveFilter::kLegacyFillColor, red),
         false, 0, LayerFillValue::kMode0, grey, grey, LayerFillValue::kMode1, weaveRgb(255, 0, 0)},
        {"tile and orientation",
         test::settingParam(WeaveFilter::kLegacyTile, "1") +
             test::settingParam(WeaveFilter::kLegacyOrientation, "30"),
         true, 30, LayerFillValue::kMode0, grey, grey, LayerFillValue::kMode0, grey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from the current defaults makes untouched keys visible: the gap width of 20
        // checked at the end comes from here.
        ParameterMap map = test::ownDefaults<WeaveFilter>();
        QString log;
        // Puts the older keys into the map. A failure stops the test, as the fix-up that follows
        // would have nothing to convert.
        ASSERT_TRUE(filter.readSettingElement("<setting>" + c.params + "</setting>", "Weave", map, log))
            << qPrintable(log);
        filter.fixUpParameters(map, "Weave");
        EXPECT_EQ(map.value(WeaveFilter::kSeamless).toBool(), c.seamless);
        EXPECT_EQ(map.value(WeaveFilter::kOrientation).toInt(), c.orientation);
        const LayerFillValue ribbons =
            layerFillFromString(map.value(WeaveFilter::kRibbonColor).toString(), true);
        EXPECT_EQ(ribbons.fillMode, c.ribbonMode);
        EXPECT_EQ(ribbons.firstColor, c.ribbonFirst);
        EXPECT_EQ(ribbons.secondColor, c.ribbonSecond);
        const LayerFillValue gaps = layerFillFromString(map.value(WeaveFilter::kGapFill).toString(), true);
        EXPECT_EQ(gaps.fillMode, c.gapMode);
        EXPECT_EQ(gaps.firstColor, c.gapFirst);
        // None of the cases carries a second gap colour, so it is grey in all of them.
        EXPECT_EQ(gaps.secondColor, grey);
        // No common seed: the seed is left empty (seed 0) and the map gains an empty one.
        EXPECT_FALSE(map.value(WeaveFilter::kSeed).isValid());
        EXPECT_TRUE(map.contains(keys::RandomSeed));
        // Keys the older setting did not carry keep their values.
        EXPECT_EQ(map.value(WeaveFilter::kGapWidth).toInt(), 20);
    }
}

TEST(WeaveFitTest, SeamlessFittingRoundsTheAngleAndFitsWholeRepeats) {
    struct Case {
        const char* name;
        std::int32_t pattern;
        bool seamless;
        double angle;
        double repeat, fittedAngle;
        int nx, ny;
        double w, g, aspect;
    };
    // Size of one fitted plain repeat. A plain repeat is two ribbons with their gaps, 2 * (20 + 8)
    // = 56; 1000 / 56 = 17.86 rounds to 18 across and 800 / 56 = 14.29 to 14 down.
    const double px = 1000.0 / 18, py = 800.0 / 14;
    // Twill repeats after 4 * 28 = 112 and satin after 10 * 28 = 280, where 1000 / 280 = 3.57
    // rounds to 4 and 800 / 280 = 2.86 to 3. An angle of 22 is nearer to 0 than to 45. Without
    // seamless nothing is fitted: angle and widths pass through, the repeat is reported as 0 and
    // the counts as 1.
    const Case cases[] = {
        {"plain 0 degrees", WeaveFilter::kPlain, true, 0, 56, 0, 18, 14, 20 / 56.0 * px, 8 / 56.0 * px,
         px / py},
        {"twill", WeaveFilter::kTwill, true, 0, 112, 0, 9, 7, 20 / 112.0 * 1000 / 9, 8 / 112.0 * 1000 / 9,
         (1000.0 / 9) / (800.0 / 7)},
        {"satin", WeaveFilter::kSatin, true, 0, 280, 0, 4, 3, 20 / 280.0 * 250, 8 / 280.0 * 250,
         250 / (800.0 / 3)},
        // An unknown pattern repeats as the plain weave.
        {"unknown pattern", fourCC("WMzz"), true, 0, 56, 0, 18, 14, 20 / 56.0 * px, 8 / 56.0 * px, px / py},
        {"22 degrees to 0", WeaveFilter::kPlain, true, 22, 56, 0, 18, 14, 20 / 56.0 * px, 8 / 56.0 * px,
         px / py},
        {"without seamless", WeaveFilter::kPlain, false, 30, 0, 30, 1, 1, 20, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WeaveFit f = fitWeave(20, 8, c.pattern, c.seamless, c.angle, 1000, 800);
        EXPECT_EQ(f.repeat, c.repeat);
        EXPECT_EQ(f.angle, c.fittedAngle);
        EXPECT_EQ(f.nx, c.nx);
        EXPECT_EQ(f.ny, c.ny);
        EXPECT_NEAR(f.w, c.w, 1e-9);
        EXPECT_NEAR(f.g, c.g, 1e-9);
        EXPECT_NEAR(f.aspect, c.aspect, 1e-9);
    }
    // The plain case again in absolute numbers, independent of the formulas in the table: 20 / 56
    // of 55.556 is 19.841 and 8 / 56 of it is 7.937. The aspect is 55.556 / 57.143, as the two
    // directions are rounded separately and stretch by different amounts.
    const WeaveFit plain = fitWeave(20, 8, WeaveFilter::kPlain, true, 0, 1000, 800);
    EXPECT_NEAR(plain.w, 19.841, 1e-3);
    EXPECT_NEAR(plain.g, 7.937, 1e-3);
    EXPECT_NEAR(plain.aspect, 0.9722, 1e-4);
    // Diagonals fit whole repeats along both slanted axes.
    for (double angle : {30.0, -30.0}) {
        const WeaveFit d = fitWeave(20, 8, WeaveFilter::kPlain, true, angle, 1000, 800);
        // 30 is nearer to 45 than to 0, and the sign of the angle survives the rounding.
        EXPECT_EQ(d.angle, angle > 0 ? 45.0 : -45.0);
        // The radian factor is deliberately short. At 45 degrees it makes the ratio of sine to
        // cosine miss 1 by about 5e-8, far more than the 1e-12 allowed below, so a more exact pi
        // here would break the comparison.
        const double c45 = std::fabs(std::cos(45 * 0.017453292));
        // Across the picture a slanted repeat takes 56 * 0.7071 = 39.6 pixels, and 1000 / 39.6 =
        // 25.25 gives 25 repeats.
        EXPECT_EQ(d.nx, int(std::floor(1000 / (56 * c45) + 0.5)));
        EXPECT_NEAR(d.aspect, (1000.0 / d.nx / c45) / (800.0 / d.ny / std::fabs(std::sin(45 * 0.017453292))),
                    1e-12);
    }
}

TEST(WeaveSettingsTest, ReadsWidthsFillsAndSmearDecisions) {
    const Rect image(0, 0, 300, 400); // diagonal 500
    // The leading number is the fill mode. In the cases below 1718174256, 1718174257 and
    // 1718174258 stand for kMode0, kMode1 and kMode2.
    const QString solid = QStringLiteral("1718174256|RGB: 1 2 3 |RGB: 4 5 6 ");
    const QString original = QStringLiteral("1718174258|RGB: 1 2 3 |RGB: 4 5 6 ");
    struct Case {
        const char* name;
        QString ribbonWidth;
        int gap;
        QString ribbons, gapFill, smearLength;
        int detail;
        bool smearOriginalAsked;
        double scale;
        double w0, gapPx;
        std::int32_t gapMode;
        bool smearTexture, smearOriginal;
        std::int32_t steps;
    };
    // The gap percentage applies to twice the ribbon width: 20 % of 25.5 for a ribbon of 12.75,
    // and 25 % of 4, so one pixel, for a ribbon of 2. Sizes are then rounded to whole pixels:
    // 12.75 to 13, 5.1 to 5 and 1.6 to 2.
    const Case cases[] = {
        // 51 × 0.05 % of 500 = 12.75 px; the gap 20 % of 25.5 = 5.1 px; 8 × 0.04 % of 500 = 1.6 px.
        {"defaults", "51 1179869540", 20, solid, "1718174258|RGB: 0 0 0 ", "8 1179869540", 25, false, 1, 13,
         5, LayerFillValue::kMode2, true, false, 2},
        // Below 2 px the ribbon counts as 2; no gap raises it to 3.
        {"narrow, no gap", "1 1179870840", 0, solid, "1718174256|RGB: 0 0 0 ", "10 1179870840", 25, false, 1,
         3, 0, LayerFillValue::kMode0, true, false, 10},
        {"gap of one pixel", "2 1179870840", 25, solid, "1718174257|RGB: 0 0 0 ", "10 1179870840", 25, false,
         1, 2, 1, LayerFillValue::kMode1, true, false, 10},
        // A preview at scale 4 cuts the smear below a pixel: every smear is off.
        {"short smear", "51 1179869540", 20, original, "1718174258|RGB: 0 0 0 ", "8 1179869540", 25, true, 4,
         13, 5, LayerFillValue::kMode2, false, false, 1},
        {"original, smeared, no detail", "10 1179870840", 20, original, "1718174258|RGB: 0 0 0 ",
         "6 1179870840", 0, true, 1, 10, 4, LayerFillValue::kMode2, false, true, 6},
        {"solid colours ignore smear original", "10 1179870840", 20, solid, "1718174258|RGB: 0 0 0 ",
         "6 1179870840", 0, true, 1, 10, 4, LayerFillValue::kMode2, false, false, 6},
        // A gap fill mode none of the three shows the original.
        {"unknown gap mode", "10 1179870840", 20, solid, "1718174259|RGB: 0 0 0 ", "6 1179870840", 5, false,
         1, 10, 4, LayerFillValue::kMode2, true, false, 6},
        {"unreadable gap fill", "10 1179870840", 20, solid, "nonsense", "6 1179870840", 5, false, 1, 10, 4,
         LayerFillValue::kMode2, true, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = test::ownDefaults<WeaveFilter>();
        map.insert(WeaveFilter::kRibbonWidth, c.ribbonWidth);
        map.insert(WeaveFilter::kGapWidth, c.gap);
        map.insert(WeaveFilter::kRibbonColor, c.ribbons);
        map.insert(WeaveFilter::kGapFill, c.gapFill);
        map.insert(WeaveFilter::kSmearLength, c.smearLength);
        map.insert(WeaveFilter::kThreadDetail, c.detail);
        map.insert(WeaveFilter::kSmearOriginal, c.smearOriginalAsked);
        // Of the values checked here, the scale affects just the smear. At scale 4 ribbon and gap
        // stay at 13 and 5 full-size pixels, while 1.6 / 4 = 0.4 leaves a single step.
        const WeaveSettings s = WeaveSettings::read(map, image, image, c.scale);
        EXPECT_EQ(s.w0, c.w0);
        EXPECT_EQ(s.gapPx, c.gapPx);
        EXPECT_EQ(s.gapMode, c.gapMode);
        // The two smears are decided separately. The texture's needs thread detail above 0; the
        // original's needs ribbons filled from the original and the option switched on. Either one
        // also needs a smear that is long enough.
        EXPECT_EQ(s.smearTexture, c.smearTexture);
        EXPECT_EQ(s.smearOriginal, c.smearOriginal);
        EXPECT_EQ(s.steps, c.steps);
        // The centre is midway between the first and last pixel: (0 + 299) / 2 and (0 + 399) / 2.
        EXPECT_DOUBLE_EQ(s.cx, 149.5);
        EXPECT_DOUBLE_EQ(s.cy, 199.5);
    }
    // The ribbon colours: first horizontal, second vertical.
    ParameterMap map = test::ownDefaults<WeaveFilter>();
    const WeaveSettings s = WeaveSettings::read(map, image, image, 1.0);
    EXPECT_EQ(s.ribbonFill.firstColor, weaveRgb(249, 253, 137));
    EXPECT_EQ(s.ribbonFill.secondColor, weaveRgb(133, 221, 152));
    // The default ribbon fill has kMode0, so the ribbons do not take their colours from the
    // picture.
    EXPECT_FALSE(s.fromOriginal);
}

} // namespace
