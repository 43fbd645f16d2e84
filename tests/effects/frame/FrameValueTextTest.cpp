/*
 * Checks the text forms of compound effect values and the readers that fetch parameters from a
 * map. Distance-and-direction and layer-fill texts are split into fields at '|', and the tables
 * pin down what each damaged or missing field turns into. Writers are checked by exact text and by
 * reading it back. The parameter tests show that readers convert and clamp without changing the
 * map.
 */
#include "effects/frame/CompoundValueText.h"
#include "effects/frame/EffectParameters.h"
#include "filter/values/VTColorText.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {
// In the texts below, 1179869540 is the number of the adaptive mode and 1179870840 that of the
// fixed mode.
constexpr std::int32_t kFrameAd = ScaledValue::kAdaptive;
constexpr std::int32_t kFrameFx = ScaledValue::kFixed;
} // namespace

TEST(FrameDistanceDirection, ReadsTextFieldByField) {
    // There are two fallbacks for the distance. A text without '|' is ignored altogether, so "90"
    // leaves direction 0 and distance 1; once a '|' is present, an unreadable distance becomes 50.
    // An unknown mode such as 7 turns adaptive but keeps its number, while a doubled space spoils
    // the whole distance field. Further fields are ignored and values are not limited, so -30 and
    // 150 pass through.
    const struct {
        const char* text;
        double direction;
        std::int32_t mode;
        double distance;
    } cases[] = {
        {"", 0, kFrameAd, 1},
        {"90", 0, kFrameAd, 1},
        {"90|", 90, kFrameAd, 50},
        {"|5 1179870840", 0, kFrameFx, 5},
        {"abc|xyz", 0, kFrameAd, 50},
        {"45|3 7", 45, kFrameAd, 3},
        {"45|3  1179870840", 45, kFrameAd, 50},
        {"30|10 1179870840|x", 30, kFrameFx, 10},
        {"-30|150 1179869540", -30, kFrameAd, 150},
        {"270|1 1179869540", 270, kFrameAd, 1},
    };
    for (const auto& c : cases) {
        const DistanceDirectionValue v = distanceDirectionFromString(QString::fromLatin1(c.text));
        EXPECT_EQ(v.direction, c.direction) << c.text;
        EXPECT_EQ(v.distance.mode, c.mode) << c.text;
        EXPECT_EQ(v.distance.value, c.distance) << c.text;
    }
}

TEST(FrameDistanceDirection, WritesAndOffsets) {
    DistanceDirectionValue backlight;
    backlight.direction = 270;
    // The distance was not set, so this also fixes the default: 1, adaptive.
    EXPECT_EQ(distanceDirectionToString(backlight), "270|1 1179869540");
    DistanceDirectionValue extrude;
    extrude.direction = 45;
    extrude.distance = ScaledValue(kFrameAd, 3);
    EXPECT_EQ(distanceDirectionToString(extrude), "45|3 1179869540");

    // Compared exactly after the round trip, so the text has to carry enough digits for values
    // such as 359.999.
    const double directions[] = {0, 12.5, 359.999, -30};
    const double distances[] = {0, 1.5, 123.456, 4999};
    for (double d : directions)
        for (double l : distances)
            for (std::int32_t mode : {kFrameAd, kFrameFx}) {
                DistanceDirectionValue v;
                v.direction = d;
                v.distance = ScaledValue(mode, l);
                const DistanceDirectionValue back = distanceDirectionFromString(distanceDirectionToString(v));
                EXPECT_EQ(back.direction, d);
                EXPECT_EQ(back.distance, v.distance);
            }

    DistanceDirectionValue up;
    up.direction = 90;
    up.distance = ScaledValue(kFrameFx, 10);
    // The fixed distance is divided by the last argument: 10 / 2 is 5. Up is negative y. Adding
    // 0.5 and taking the floor rounds away the tiny x left by the cosine of 90 degrees.
    Vector2<double> o = distanceDirectionOffset(up, Rect(0, 0, 300, 400), 2);
    EXPECT_EQ(std::floor(o.x + 0.5), 0);
    EXPECT_EQ(std::floor(o.y + 0.5), -5);
    DistanceDirectionValue right;
    right.distance = ScaledValue(kFrameAd, 10);
    // Direction stays at its default of 0, to the right. The expected 50 equals 10 percent of 500,
    // the diagonal of a 300 × 400 area.
    o = distanceDirectionOffset(right, Rect(0, 0, 300, 400), 1);
    EXPECT_NEAR(o.x, 50, 1e-5);
    EXPECT_NEAR(o.y, 0, 1e-12);
}

TEST(FrameLayerFill, ReadsAndWrites) {
    // The default colour, which serves as the fallback wherever a colour cannot be read. The text
    // written further down shows it as 192 192 192.
    const VTColor grey;
    LayerFillValue v = layerFillFromString(QString(), true);
    EXPECT_EQ(v.fillMode, LayerFillValue::kMode0);
    EXPECT_EQ(v.firstColor, grey);
    EXPECT_EQ(v.secondColor, grey);

    // Without a '|' even a known mode number is ignored; the same number with a colour field after
    // it gives kMode2 below.
    EXPECT_EQ(layerFillFromString("1718174258", true).fillMode, LayerFillValue::kMode0);

    v = layerFillFromString("1718174258|RGB: 10 20 30 ", true);
    EXPECT_EQ(v.fillMode, LayerFillValue::kMode2);
    EXPECT_EQ(v.firstColor, VTColor::fromRgb(10, 20, 30));
    EXPECT_EQ(v.secondColor, grey);

    const QString two = "1718174257|RGB: 1 2 3 |RGB: 4 5 6 ";
    EXPECT_EQ(layerFillFromString(two, true).secondColor, VTColor::fromRgb(4, 5, 6));
    // The flag decides whether the second colour is read at all; when false, the default stays
    // although the text holds one.
    EXPECT_EQ(layerFillFromString(two, false).secondColor, grey);
    EXPECT_EQ(layerFillFromString(two, true).fillMode, LayerFillValue::kMode1);

    // Fields fail one by one: an unknown or unreadable mode falls back to kMode0 while the colour
    // is still taken.
    v = layerFillFromString("12345|RGB: 7 8 9 ", false);
    EXPECT_EQ(v.fillMode, LayerFillValue::kMode0);
    EXPECT_EQ(v.firstColor, VTColor::fromRgb(7, 8, 9));
    EXPECT_EQ(layerFillFromString("xyz|RGB: 7 8 9 ", false).firstColor, VTColor::fromRgb(7, 8, 9));
    // Components are limited to their range: hue 400 becomes 359, saturation 300 becomes 255 and
    // -5 becomes 0.
    EXPECT_EQ(layerFillFromString("1718174256|HSB: 400 300 -5 ", false).firstColor,
              VTColor(VTColor::HSB, 359, 255, 0, 0));
    EXPECT_EQ(layerFillFromString("1718174256|Gray: 128 ", false).firstColor,
              VTColor(VTColor::Gray, 128, 0, 0, 0));
    EXPECT_EQ(layerFillFromString("1718174256|RGB: 10 ", false).firstColor, VTColor::fromRgb(10, 0, 0));
    // Reading stops at the first bad component, so the 30 after the x is lost and counts as 0,
    // just like a missing one.
    EXPECT_EQ(layerFillFromString("1718174256|RGB: 10 x 30 ", false).firstColor, VTColor::fromRgb(10, 0, 0));
    EXPECT_EQ(layerFillFromString("1718174256|Hue: 10 ", false).firstColor, grey);
    // Colours go by position: an empty first field keeps the default and does not shift the second
    // colour forward.
    v = layerFillFromString("1718174256||RGB: 4 5 6 ", true);
    EXPECT_EQ(v.firstColor, grey);
    EXPECT_EQ(v.secondColor, VTColor::fromRgb(4, 5, 6));

    // Extrude's default, written with two colours and one.
    LayerFillValue extrude;
    extrude.fillMode = LayerFillValue::kMode2;
    extrude.firstColor = VTColor::fromRgb(0, 200, 200);
    extrude.hasSecondColor = 1;
    const QString text = layerFillToString(extrude);
    EXPECT_EQ(text, "1718174258|RGB: 0 200 200 |RGB: 192 192 192 ");
    v = layerFillFromString(text, true);
    EXPECT_EQ(v.fillMode, LayerFillValue::kMode2);
    EXPECT_EQ(v.firstColor, extrude.firstColor);
    EXPECT_EQ(v.secondColor, grey);
    extrude.hasSecondColor = 0;
    // Changed while hasSecondColor is 0, to show that the writer leaves this colour out and that
    // reading back gives the default again.
    extrude.secondColor = VTColor::fromRgb(1, 1, 1);
    EXPECT_EQ(layerFillToString(extrude), "1718174258|RGB: 0 200 200 ");
    EXPECT_EQ(layerFillFromString(layerFillToString(extrude), true).secondColor, grey);
}

TEST(FrameParameters, ReadersNeverInsert) {
    ParameterMap map;
    map.insert(1, 3);
    map.insert(2, QStringLiteral("2.5"));
    map.insert(3, QStringLiteral("nope"));
    map.insert(4, true);
    map.insert(5, 1.75);
    const struct {
        std::int32_t key;
        double asDouble;
        int asInt;
        const char* asText;
    } cases[] = {
        {1, 3.0, 3, "3"}, {2, 2.5, 0, "2.5"}, {3, 0.0, 0, "nope"}, {4, 1.0, 1, "true"}, {9, 0.0, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getDoubleParameter(map, c.key), c.asDouble) << c.key;
        EXPECT_EQ(getIntParameter(map, c.key), c.asInt) << c.key;
        EXPECT_EQ(getStringParameter(map, c.key), QString::fromLatin1(c.asText)) << c.key;
    }
    EXPECT_TRUE(getBoolParameter(map, 4));
    EXPECT_FALSE(getBoolParameter(map, 9));
    EXPECT_EQ(getDoubleParameter(map, 5), 1.75);
    // Five values went in; a reader that added the absent key 9 would make it six.
    EXPECT_EQ(map.size(), 5);
    EXPECT_FALSE(map.contains(9));
}

TEST(FrameParameters, RangeReadersClampWhatPresetsHandOver) {
    ParameterMap map;
    map.insert(1, 0);
    map.insert(2, -7.5);
    map.insert(3, QStringLiteral("nan"));
    map.insert(4, QStringLiteral("inf"));
    map.insert(5, 1e300);
    map.insert(6, QStringLiteral("0 1179870840"));
    map.insert(7, QStringLiteral("-40 1179869540"));
    map.insert(8, QStringLiteral("nan 1179870840"));
    EXPECT_EQ(getIntParameterInRange(map, 1, 1, 100), 1);
    // An absent key first counts as 0 and is then raised to the lower limit, here 5.
    EXPECT_EQ(getIntParameterInRange(map, 9, 5, 10), 5);
    EXPECT_EQ(getDoubleParameterInRange(map, 2, 0, 100), 0);
    // NaN ends at the lower limit, where infinity and 1e300 end at the upper one.
    EXPECT_EQ(getDoubleParameterInRange(map, 3, 0.5, 100), 0.5);
    EXPECT_EQ(getDoubleParameterInRange(map, 4, 0, 100), 100);
    EXPECT_EQ(getDoubleParameterInRange(map, 5, 0, 100), 100);
    // The first pair limits adaptive values and the second pair fixed ones: fixed 0 rises to 2 and
    // adaptive -40 to 1. The mode is kept even when the number is NaN.
    const ScaledValueRange range{1, 100, 2, 999};
    EXPECT_EQ(getScaledValueParameter(map, 6, range), ScaledValue(kFrameFx, 2));
    EXPECT_EQ(getScaledValueParameter(map, 7, range), ScaledValue(kFrameAd, 1));
    EXPECT_EQ(getScaledValueParameter(map, 8, range), ScaledValue(kFrameFx, 2));
    // An absent value becomes adaptive 50, which already lies within 1 to 100.
    EXPECT_EQ(getScaledValueParameter(map, 9, range), ScaledValue(kFrameAd, 50));
}
