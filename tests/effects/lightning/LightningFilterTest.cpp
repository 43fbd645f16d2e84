/*
 * Checks how the lightning effect turns stored values into the geometry of a bolt, without drawing
 * one. The first tests cover the parameter table, the filter's queries and the upgrade of the
 * seed. The next ones follow the end points from their text form to pixels, measured in the
 * selection or, when that is empty, in the image. The last test reads complete settings and checks
 * thickness, glow, taper and the limits put on values out of range.
 */
#include "effects/lightning/LightningFilter.h"
#include "EffectFilterTestSupport.h"
#include "effects/lightning/LightningPointsValue.h"
#include "effects/lightning/LightningSettings.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/VTColorText.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {

// Adaptive values are percentages of the measured bounds, fixed ones pixels. The number 1179869540
// in the texts below is the adaptive key.
constexpr std::int32_t kLightningAd = ScaledValue::kAdaptive;
constexpr std::int32_t kLightningFx = ScaledValue::kFixed;

TEST(LightningFilterTest, DefinesEveryParameterWithTypeDefaultAndName) {
    // The points text holds four coordinates parted by bars: start x, start y, end x, end y. The
    // default bolt therefore runs from 10 to 90 percent in both directions.
    const test::ParameterRow rows[] = {
        {fourCC("LIip"), QVariant::String,
         QStringLiteral("10 1179869540|10 1179869540|90 1179869540|90 1179869540"), "Start/End Points"},
        {fourCC("LItm"), QVariant::Bool, true, "Taper main arc"},
        {fourCC("LIth"), QVariant::Int, 16, "Arc Thickness"},
        {fourCC("LIja"), QVariant::Int, 92, "Jaggedness"},
        {fourCC("LIbr"), QVariant::Int, 90, "Branching"},
        {fourCC("LIbs"), QVariant::Int, 36, "Branch Spread"},
        {fourCC("LIrs"), QVariant::Int, 1, "Random Seed"},
        {fourCC("LIfs"), QVariant::Int, 50, "Flash Size"},
        {fourCC("LIfp"), QVariant::Int, 20, "Flash Perspective"},
        {fourCC("LIgw"), QVariant::Int, 25, "Glow Width"},
        {fourCC("LIop"), QVariant::Int, 73, "Glow Opacity"},
        {fourCC("LIic"), QVariant::String, colorToString(VTColor::fromRgb(255, 255, 255)), "Inner Color"},
        {fourCC("LIoc"), QVariant::String, colorToString(VTColor::fromRgb(211, 251, 255)), "Outer Color"},
    };
    EXPECT_EQ(test::ownKeyCount(LightningFilter::kCode), 13);
    test::expectParameterRows(LightningFilter::kCode, rows);
}

TEST(LightningFilterTest, QueriesOutputRectAndUpgrade) {
    LightningFilter filter;
    const ParameterMap defaults = test::ownDefaults<LightningFilter>();
    EXPECT_FALSE(filter.requiresShape());
    EXPECT_FALSE(filter.worksBetterWithShape());
    EXPECT_EQ(filter.outputLayerMode(LightningFilter::kCode, defaults), 1);
    // The whole image and a million pixels beyond, whatever the input and scale.
    for (const Rect& input : {Rect(10, 10, 20, 20), Rect()})
        EXPECT_EQ(filter.outputRectForInput(input, Rect(0, 0, 100, 100), 3.0, defaults),
                  Rect(-1000000, -1000000, 1000100, 1000100));

    // The older shared seed wins over the effect's own, 7 over 3, and stays in the map afterwards.
    ParameterMap map;
    map.insert(keys::RandomSeed, 7);
    map.insert(LightningFilter::kSeed, 3);
    filter.fixUpParameters(map, "Lightning");
    EXPECT_EQ(map.value(LightningFilter::kSeed).toInt(), 7);
    EXPECT_EQ(map.value(keys::RandomSeed).toInt(), 7);
    // With no older seed the key is still written, but with an invalid value. Contains and isValid
    // thus differ, and code that tests only for the key would take the seed as given.
    ParameterMap bare;
    filter.fixUpParameters(bare, "Lightning");
    EXPECT_TRUE(bare.contains(LightningFilter::kSeed));
    EXPECT_FALSE(bare.value(LightningFilter::kSeed).isValid());
}

TEST(LightningPointsValueTest, TextFormAndItsFallbacks) {
    const LightningPointsValue d = LightningPointsValue::defaults();
    LightningPointsValue back;
    back.fromString(d.toString());
    EXPECT_EQ(back.startX, d.startX);
    EXPECT_EQ(back.endY, d.endY);

    struct Case {
        QString text;
        ScaledValue sx, sy, ex, ey;
    };
    const QString fx = QString::number(kLightningFx);
    // Fewer than four parts reject the whole text, even the readable ones, and give 0 0 to 100 100
    // adaptive. With four or more, each part is judged alone and a fifth is ignored: "10" has no
    // mode and becomes 50 adaptive, "20 5" keeps its 20 but turns adaptive, and "x" reads as 0.
    const Case cases[] = {
        {QString(), {kLightningAd, 0}, {kLightningAd, 0}, {kLightningAd, 100}, {kLightningAd, 100}},
        {QStringLiteral("1 %1|2 %1|3 %1").arg(fx),
         {kLightningAd, 0},
         {kLightningAd, 0},
         {kLightningAd, 100},
         {kLightningAd, 100}},
        {QStringLiteral("10 %1|20 %1|30 %1|40 %1").arg(fx),
         {kLightningFx, 10},
         {kLightningFx, 20},
         {kLightningFx, 30},
         {kLightningFx, 40}},
        // A part without a blank, and a mode that is neither key, spoil only their own coordinate.
        {QStringLiteral("10|20 5|30 %1|40 %1|junk").arg(fx),
         {kLightningAd, 50},
         {kLightningAd, 20},
         {kLightningFx, 30},
         {kLightningFx, 40}},
        {QStringLiteral("x 1179869540|1 1179869540|2 1179869540|3 1179869540"),
         {kLightningAd, 0},
         {kLightningAd, 1},
         {kLightningAd, 2},
         {kLightningAd, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        LightningPointsValue v;
        v.fromString(c.text);
        EXPECT_EQ(v.startX, c.sx);
        EXPECT_EQ(v.startY, c.sy);
        EXPECT_EQ(v.endX, c.ex);
        EXPECT_EQ(v.endY, c.ey);
    }

    // The text keeps six significant digits, so 33.3333333 is written as 33.3333 and that is what
    // comes back. Saving and loading is not exact for such values.
    LightningPointsValue third;
    third.startX = ScaledValue(kLightningAd, 33.3333333);
    EXPECT_TRUE(third.toString().startsWith(QStringLiteral("33.3333 1179869540|")));
    LightningPointsValue read;
    read.fromString(third.toString());
    EXPECT_DOUBLE_EQ(read.startX.value, 33.3333);
}

TEST(LightningPointsValueTest, PointsAreMeasuredInTheSelectionOrTheImage) {
    const Rect image(0, 0, 400, 300);
    const Rect selection(100, 50, 300, 250);
    EXPECT_EQ(selectionOrImageBounds(selection, image), selection);
    // This rectangle is 4 high but has no width, which is enough to count as empty and fall back
    // to the image.
    EXPECT_EQ(selectionOrImageBounds(Rect(5, 5, 5, 9), image), image);

    // Percentages are taken in single precision.
    const auto expectNear = [](const DoublePoint& a, const DoublePoint& b) {
        EXPECT_NEAR(a.x, b.x, 1e-4);
        EXPECT_NEAR(a.y, b.y, 1e-4);
    };
    LightningPointsValue v = LightningPointsValue::defaults();
    // The selection is 200 by 200 with its corner at 100, 50. Ten percent is 20 pixels, giving
    // 120, 70; ninety percent is 180, giving 280, 230.
    expectNear(v.startPixels(selection), {120, 70});
    expectNear(v.endPixels(selection), {280, 230});
    // Without a selection the percentages are of the image, so the bolt spans it.
    const Rect none = selectionOrImageBounds(Rect(), image);
    expectNear(v.startPixels(none), {40, 30});
    expectNear(v.endPixels(none), {360, 270});
    // Fixed values are pixels from the corner, divided by the divisor.
    v.fromString(QStringLiteral("10 %1|20 %1|30 %1|40 %1").arg(kLightningFx));
    EXPECT_EQ(v.startPixels(selection), (DoublePoint{110, 70}));
    // The divisor applies to the offset and not to the corner: 100 + 30 / 2 = 115 and 50 + 40 / 2
    // = 70.
    EXPECT_EQ(v.endPixels(selection, 2.0), (DoublePoint{115, 70}));
}

TEST(LightningSettingsTest, ThicknessGlowFlashTaperAndTheTablesRanges) {
    const Rect image(0, 0, 1000, 1000);
    // Builds a points text in fixed mode, so the coordinates in the cases are plain pixels and the
    // length of the bolt can be read off.
    auto points = [](double x0, double y0, double x1, double y1) {
        return QStringLiteral("%1 %5|%2 %5|%3 %5|%4 %5").arg(x0).arg(y0).arg(x1).arg(y1).arg(kLightningFx);
    };
    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, QVariant>> values;
        double thickness, glowWidth, endRadius;
        DoublePoint end;
    };
    // The thickness follows setting × 0.4 × length / 1000, at least 2, with the setting held at
    // 100. So 50 over 1000 pixels gives 20, 1 gives 0.4 and is raised to 2, and the default 16
    // over 2000 pixels gives 12.8. At the default glow setting the glow width is 2.5 times the
    // thickness, 50 for 20.
    const Case cases[] = {
        // A bolt 1000 pixels long.
        {"thin", {{LightningFilter::kThickness, 1}}, 2.0, 5.0, 0.0, {1000, 0}},
        {"thick", {{LightningFilter::kThickness, 50}}, 20.0, 50.0, 0.0, {1000, 0}},
        {"untapered",
         {{LightningFilter::kThickness, 50}, {LightningFilter::kTaper, false}},
         20.0,
         50.0,
         10.0,
         {1000, 0}},
        {"thickness beyond the range", {{LightningFilter::kThickness, 1000}}, 40.0, 100.0, 0.0, {1000, 0}},
        // Points that coincide: the end moves by 3, the thickness stays at its least.
        {"one point", {{LightningFilter::kPoints, points(5, 5, 5, 5)}}, 2.0, 5.0, 0.0, {8, 8}},
        // Ends far beyond the image are kept within one image size of it.
        {"far end", {{LightningFilter::kPoints, points(0, 0, 1e30, 0)}}, 12.8, 32.0, 0.0, {2000, 0}},
        {"far end the other way",
         {{LightningFilter::kPoints, points(0, 0, -1e30, 0)}},
         6.4,
         16.0,
         0.0,
         {-1000, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = test::ownDefaults<LightningFilter>();
        // The common bolt goes in first, so that a case with points of its own replaces it.
        map.insert(LightningFilter::kPoints, points(0, 0, 1000, 0));
        for (const auto& v : c.values)
            map.insert(v.first, v.second);
        const LightningSettings s = LightningSettings::read(map, Rect(), image, image);
        EXPECT_DOUBLE_EQ(s.thickness, c.thickness);
        // The separate thickness function has to agree with the settings for the same map, limits
        // included.
        EXPECT_DOUBLE_EQ(lightningArcThickness(map, image, image), c.thickness);
        EXPECT_DOUBLE_EQ(s.glowWidth, c.glowWidth);
        // The start is half the thickness with or without taper. Taper acts on the end alone,
        // which is 0 when tapered and 10 for an untapered thickness of 20.
        EXPECT_DOUBLE_EQ(s.start.radius, 0.5 * c.thickness);
        EXPECT_DOUBLE_EQ(s.end.radius, c.endRadius);
        EXPECT_EQ((DoublePoint{s.end.x, s.end.y}), c.end);
        EXPECT_FALSE(s.start.hasFlash);
    }
    ParameterMap map = test::ownDefaults<LightningFilter>();
    // Zero is not the lower limit for all of them: flash size is raised to 0.1 and jaggedness 0
    // maps to 40, while perspective and glow opacity do reach 0.
    for (std::int32_t key : {LightningFilter::kFlashSize, LightningFilter::kFlashPerspective,
                             LightningFilter::kGlowOpacity, LightningFilter::kJaggedness})
        map.insert(key, 0);
    LightningSettings s = LightningSettings::read(map, Rect(), image, image);
    EXPECT_DOUBLE_EQ(s.flashSize, 0.1);
    EXPECT_DOUBLE_EQ(s.flashPerspective, 0.0);
    EXPECT_DOUBLE_EQ(s.glowOpacity, 0.0);
    EXPECT_DOUBLE_EQ(s.jaggedness, 40.0);
    // Far too large values stop at the top of each range. Size and opacity are then fractions up
    // to 1, whereas branching stays on its scale of 100.
    for (std::int32_t key :
         {LightningFilter::kFlashSize, LightningFilter::kGlowOpacity, LightningFilter::kBranching})
        map.insert(key, 500);
    s = LightningSettings::read(map, Rect(), image, image);
    EXPECT_DOUBLE_EQ(s.flashSize, 1.0);
    EXPECT_DOUBLE_EQ(s.glowOpacity, 1.0);
    EXPECT_DOUBLE_EQ(s.branching, 100.0);
    // An empty map: the diagonal of the image, untapered, seed 0, grey.
    s = LightningSettings::read(ParameterMap(), Rect(), Rect(0, 0, 100, 50), Rect(0, 0, 100, 50));
    EXPECT_EQ((DoublePoint{s.end.x, s.end.y}), (DoublePoint{100, 50}));
    EXPECT_FALSE(s.taper);
    EXPECT_EQ(s.seed, 0);
}

} // namespace
