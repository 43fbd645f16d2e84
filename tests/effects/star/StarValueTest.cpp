/*
 * Checks how a star's placement is stored as text, limited, turned into pixels and used by the
 * filter. StarValue parses four fields split by bars: centre direction, centre distance,
 * orientation and radius, where each length carries a number for its mode. The filter tests feed
 * such texts through a parameter map to get output rectangles, and read an older setting whose
 * four separate values must be joined into one text.
 */
#include "effects/star/StarValue.h"
#include "EffectFilterTestSupport.h"
#include "effects/star/StarFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

constexpr std::int32_t kStarAd = ScaledValue::kAdaptive;
constexpr std::int32_t kStarFx = ScaledValue::kFixed;

TEST(StarValueTest, ParsesClampsAndWrites) {
    struct Case {
        const char* text;
        double direction;
        ScaledValue distance;
        double orientation;
        ScaledValue radius;
        bool clamp;
    };
    // Three fields are too few, so none of them is used and the defaults stand, while a fifth
    // field is ignored. Within four fields each falls back alone: "x" reads as 0, a length without
    // a mode becomes adaptive 50, and "5 3" keeps its 5 but turns adaptive.
    const Case cases[] = {
        {"", 0, {kStarAd, 0}, 18, {kStarAd, 20}, false},
        {"10|20 1179869540|30", 0, {kStarAd, 0}, 18, {kStarAd, 20}, false},
        {"45|10 1179870840|90|200 1179870840|9", 45, {kStarFx, 10}, 90, {kStarFx, 200}, false},
        {"x|7|y|5 3", 0, {kStarAd, 50}, 0, {kStarAd, 5}, false},
        {"400|150 1179869540|-10|0 1179869540", 400, {kStarAd, 150}, -10, {kStarAd, 0}, false},
        {"400|150 1179869540|-10|0 1179869540", 360, {kStarAd, 100}, 0, {kStarAd, 1}, true},
        {"0|6000 1179870840|0|2 1179870840", 0, {kStarFx, 5000}, 0, {kStarFx, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StarValue v(QString::fromLatin1(c.text));
        // Parsing alone keeps values that are out of range. Clamping cuts 400 to 360 instead of
        // wrapping it to 40, and the limits depend on the mode: distance ends at 100 adaptive or
        // 5000 fixed, radius starts at 1 adaptive or 3 fixed.
        if (c.clamp)
            v.clamp();
        EXPECT_EQ(v.centerDirection, c.direction);
        EXPECT_EQ(v.centerDistance, c.distance);
        EXPECT_EQ(v.orientation, c.orientation);
        EXPECT_EQ(v.radius, c.radius);
    }
    const QString text = QStringLiteral("0|0 1179869540|18|21 1179869540");
    EXPECT_EQ(StarValue(text).toString(), text);
    StarValue odd;
    odd.centerDirection = 12.3456789;
    // Numbers are written with six significant digits, so a long fraction does not survive a round
    // trip.
    EXPECT_TRUE(odd.toString().startsWith(QStringLiteral("12.3457|")));
}

TEST(StarValueTest, LengthsInOutputPixels) {
    StarValue v;
    v.radius = ScaledValue(kStarAd, 10);
    // The sides 300 and 400 give a diagonal of 500, and an adaptive radius of 10 is 10 percent of
    // it. The last argument divides the length, for fixed values too: 40 at 2 gives 20.
    const Rect picture(0, 0, 300, 400);
    EXPECT_NEAR(v.radiusInPixels(picture, 1), 50, 1e-4);
    EXPECT_NEAR(v.radiusInPixels(picture, 2), 25, 1e-4);
    v.radius = ScaledValue(kStarFx, 40);
    EXPECT_EQ(v.radiusInPixels(picture, 2), 20);
}

TEST(StarFilterTest, DefaultsUpgradeAndOutputRectangle) {
    StarFilter filter;
    filter.defineParameters();
    EXPECT_EQ(test::ownKeyCount(StarFilter::kCode), 15);
    // The filter's default radius is 21, whereas StarValue falls back to 20 for text it cannot
    // use.
    EXPECT_EQ(parameterDefault(StarFilter::kPlacement).toString(),
              QStringLiteral("0|0 1179869540|18|21 1179869540"));
    EXPECT_EQ(parameterDefault(StarFilter::kType).toInt(), StarFilter::kClassic);
    EXPECT_EQ(parameterDefault(StarFilter::kSides).toInt(), 5);
    EXPECT_EQ(parameterDefault(StarFilter::kColor).toString(), QStringLiteral("RGB: 221 180 32 "));
    EXPECT_EQ(parameterDisplayName(StarFilter::kOpacity), QStringLiteral("Overall Opacity"));

    // A square of 40 / cos(π/4) about (50, 50), moved by truncated offsets.
    struct Case {
        const char* placement;
        int sides;
        Rect expected;
    };
    // 40 / cos(π/4) is 56.57, so the square reaches from -6.57 to 106.57 and is widened to -7 and
    // 107. At 90° the distance of 10 moves it up by only 9, to -16 and 98; at 45° 7.07 becomes 7.
    // A triangle gives 40 / cos(π/3) = 80, hence -30 and 130.
    const Case cases[] = {
        {"0|0 1179870840|0|40 1179870840", 4, Rect(-7, -7, 107, 107)},
        {"90|10 1179870840|0|40 1179870840", 4, Rect(-7, -16, 107, 98)},
        {"180|10 1179870840|0|40 1179870840", 4, Rect(-16, -7, 98, 107)},
        {"45|10 1179870840|0|40 1179870840", 4, Rect(0, -14, 114, 100)},
        // Fewer than three sides draw a triangle.
        {"0|0 1179870840|0|40 1179870840", 0, Rect(-30, -30, 130, 130)},
        {"0|0 1179870840|0|40 1179870840", -4, Rect(-30, -30, 130, 130)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement);
        ParameterMap map = test::ownDefaults<StarFilter>();
        map.insert(StarFilter::kPlacement, QString::fromLatin1(c.placement));
        map.insert(StarFilter::kSides, c.sides);
        EXPECT_EQ(filter.outputRectForInput(Rect(0, 0, 101, 101), Rect(0, 0, 101, 101), 1.0, map),
                  c.expected);
    }

    ParameterMap map = test::ownDefaults<StarFilter>();
    QString log;
    const QString setting = test::settingParam(StarFilter::kLegacyDirection, "30") +
                            test::settingParam(StarFilter::kLegacyDistance, "25 1179869540") +
                            test::settingParam(StarFilter::kLegacyOrientation, "0") +
                            test::settingParam(StarFilter::kLegacyRadius, "40 1179869540");
    // Reading comes first, as fixUpParameters works on the values that this puts into the map.
    ASSERT_TRUE(filter.readSettingElement("<setting>" + setting + "</setting>", "Super Star", map, log))
        << qPrintable(log);
    filter.fixUpParameters(map, "Super Star");
    EXPECT_EQ(map.value(StarFilter::kPlacement).toString(),
              QStringLiteral("30|25 1179869540|0|40 1179869540"));
    // The setting text holds no seed. After the conversion the common key is present in the map,
    // but the star's own seed is an invalid value.
    EXPECT_TRUE(map.contains(keys::RandomSeed));
    EXPECT_FALSE(map.value(StarFilter::kSeed).isValid());
}

} // namespace
