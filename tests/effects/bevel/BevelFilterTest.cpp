/*
 * Checks the bevel filter's parameters without rendering: the defaults it defines, how it converts
 * settings saved with older keys, and how far its output reaches past the input. Old settings go
 * through two stages, first reading the element into the map and then fixing the map up, and the
 * checks look at the map after both. Each test builds its own map, so the tests do not depend on
 * one another's order.
 */
#include "EffectFilterTestSupport.h"
#include "effects/bevel/BevelFilter.h"
#include "filter/values/BevelCurve.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "renderkit/shading/LightingValue.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

TEST(BevelFilterTest, DefinesEveryParameterWithTypeDefaultAndName) {
    const ParameterMap map = test::ownDefaults<BevelFilter>();
    // The expected lighting text comes from LightingValue itself, so its row follows a change to
    // the lighting defaults.
    LightingValue light;
    light.setDefaults();
    const test::ParameterRow rows[] = {
        {BevelFilter::kWidth, QVariant::String, QStringLiteral("50 1179869540"), "Bevel Width"},
        {BevelFilter::kHeight, QVariant::Int, 50, "Bevel Height"},
        {BevelFilter::kSmoothness, QVariant::Double, 10.0, "Smoothness"},
        {BevelFilter::kRoundCorners, QVariant::Int, 0, "Round Corners"},
        {BevelFilter::kPlacement, QVariant::Int, BevelFilter::kInside, "Bevel Placement"},
        {BevelFilter::kDarken, QVariant::Int, 0, "Darken Deep Areas"},
        {BevelFilter::kShadeInterior, QVariant::Bool, true, "Shade interior"},
        {BevelFilter::kSurface, QVariant::Int, BevelFilter::kNoSurface, "Surface"},
        {BevelFilter::kBumpDepth, QVariant::Int, 25, "Bump Depth"},
        {BevelFilter::kBumpSpacing, QVariant::String, QStringLiteral("40 1179869540"), "Bump Spacing"},
        {BevelFilter::kLighting, QVariant::String, light.toString(), "Lighting"},
        {BevelFilter::kShadowColor, QVariant::String, QStringLiteral("RGB: 0 0 0 "), "Shadow Color"},
        {BevelFilter::kSeed, QVariant::Int, 1, "Random Seed"},
    };
    // The thirteen rows and the profile make fourteen keys, so a parameter added without a check
    // here breaks the count.
    EXPECT_EQ(test::ownKeyCount(BevelFilter::kCode), 14);
    test::expectParameterRows(BevelFilter::kCode, rows);
    EXPECT_EQ(parameterDisplayName(BevelFilter::kProfile), QStringLiteral("Bevel Profile"));
    // The profile is parsed and compared field by field, as its points are floats and a match on
    // the text would hang on how they are printed.
    BevelCurveRecord profile;
    profile.fromString(map.value(BevelFilter::kProfile).toString());
    // A wrong count ends the test here, before the three points are read.
    ASSERT_EQ(profile.count, 3);
    EXPECT_FLOAT_EQ(profile.points[0].x, 0.0f);
    EXPECT_FLOAT_EQ(profile.points[0].y, 1.0f);
    EXPECT_FLOAT_EQ(profile.points[1].x, 0.5f);
    EXPECT_FLOAT_EQ(profile.points[1].y, 0.66f);
    EXPECT_FLOAT_EQ(profile.points[2].x, 1.0f);
    EXPECT_FLOAT_EQ(profile.points[2].y, 0.0f);
    EXPECT_EQ(profile.curveKind, fourCC("bcT0"));
    EXPECT_EQ(profile.builtInProfile, fourCC("bbU0"));
}

TEST(BevelFilterTest, UpgradesOlderSettings) {
    BevelFilter filter;
    ParameterMap map = test::ownDefaults<BevelFilter>();
    // Starting from 0 makes the 31 checked later telling: it matches neither this value nor the
    // default seed of 1, so it has to come from the setting.
    map.insert(keys::RandomSeed, 0);
    QString log;
    // Reading comes first, as the fix-up converts the older keys that this leaves in the map. A
    // failed read ends the test and prints the log.
    ASSERT_TRUE(filter.readSettingElement("<setting>" + test::settingParam(BevelFilter::kLegacyDirection, "90") +
                                              test::settingParam(BevelFilter::kLegacyBrightness, "150") +
                                              test::settingParam(BevelFilter::kLegacyFill, "0") +
                                              test::settingParam(keys::RandomSeed, "31") + "</setting>",
                                          "Bevel", map, log))
        << qPrintable(log);
    filter.fixUpParameters(map, "Bevel");
    LightingValue light(map.value(BevelFilter::kLighting).toString());
    EXPECT_DOUBLE_EQ(light.direction, 90.0);
    // The setting asks for 150, which is above the range and ends at 100.
    EXPECT_DOUBLE_EQ(light.brightness, 100.0);
    // Light keys the setting lacks keep the lighting defaults.
    EXPECT_DOUBLE_EQ(light.inclination, 45.0);
    EXPECT_DOUBLE_EQ(light.highlightSize, 50.0);
    for (int k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(light.color.colorSamples()[k], 192.0);
    BevelCurveRecord profile;
    profile.fromString(map.value(BevelFilter::kProfile).toString());
    // Both codes are non-zero in the defaults and 0 after the upgrade, so an upgraded setting does
    // not keep the default profile's codes.
    EXPECT_EQ(profile.curveKind, 0);
    EXPECT_EQ(profile.builtInProfile, 0);
    EXPECT_EQ(map.value(BevelFilter::kSeed).toInt(), 31);
    EXPECT_EQ(map.value(BevelFilter::kShadeInterior), QVariant(false));
    EXPECT_TRUE(map.contains(BevelFilter::kLegacyDirection)); // older keys stay

    // Without the seed and fill keys both become the empty values the lookups left.
    ParameterMap bare;
    filter.fixUpParameters(bare, "Bevel");
    // This asks contains because value returns the same invalid QVariant for a missing key as for
    // a stored empty one.
    EXPECT_TRUE(bare.contains(keys::RandomSeed));
    EXPECT_FALSE(bare.value(BevelFilter::kSeed).isValid());
    EXPECT_FALSE(bare.value(BevelFilter::kShadeInterior).isValid());
}

// Growth takes an outside bevel and an input smaller than the image. Smoothness 0 and 20 both give
// 11 for the same width, while 100 doubles that to 22. An input equal to the image keeps its rect
// even with an outside placement.
TEST(BevelFilterTest, OutputRectGrowsOnlyForAnOutsideBevelAroundASelection) {
    BevelFilter filter;
    const Rect image(0, 0, 400, 300);
    const Rect selection(100, 80, 200, 160);
    struct Case {
        const char* name;
        Rect input;
        int placement;
        double smoothness;
        int grow;
    };
    const Case cases[] = {
        {"outside, smoothness 100", selection, BevelFilter::kOutside, 100, 22},
        {"outside, smoothness 20", selection, BevelFilter::kOutside, 20, 11},
        {"outside, smoothness 0", selection, BevelFilter::kOutside, 0, 11},
        {"inside", selection, BevelFilter::kInside, 100, 0},
        {"whole image", image, BevelFilter::kOutside, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterMap map = test::ownDefaults<BevelFilter>();
        // The width is the same for each case, which leaves the input, placement and smoothness as
        // the causes of a different result.
        map.insert(BevelFilter::kWidth, QStringLiteral("10 1179870840"));
        map.insert(BevelFilter::kPlacement, c.placement);
        map.insert(BevelFilter::kSmoothness, c.smoothness);
        EXPECT_EQ(filter.outputRectForInput(c.input, image, 1.0, map), c.input.inflated(c.grow));
    }
}

} // namespace
