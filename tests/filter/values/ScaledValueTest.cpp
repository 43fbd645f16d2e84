/*
 * Checks the text form of a value with a mode, and the conversions between percentages and pixels.
 * Text goes through toString and parseScaledValue, which falls back to fixed results instead of
 * failing. The conversions measure a percentage against the diagonal of the bounds or a given
 * length, while a fixed value ignores the bounds.
 */
#include "filter/values/ScaledValue.h"

#include <gtest/gtest.h>

using namespace lustrane;

TEST(ScaledValueTest, TextFormWritesValueAndModeCode) {
    struct Case {
        double value;
        std::int32_t mode;
        const char* text;
    } cases[] = {{20, ScaledValue::kAdaptive, "20 1179869540"},
                 {12.5, ScaledValue::kFixed, "12.5 1179870840"},
                 {0.25, ScaledValue::kAdaptive, "0.25 1179869540"},
                 {1234567, ScaledValue::kFixed, "1.23457e+06 1179870840"},
                 {0.00001, ScaledValue::kAdaptive, "1e-05 1179869540"}};
    // Values are written with six significant digits, so a large one comes back slightly changed:
    // 1234567 returns as 1234570. The tolerance is therefore relative, about 12 in that case.
    for (const Case& c : cases) {
        EXPECT_EQ(QString::fromLatin1(c.text), ScaledValue(c.mode, c.value).toString());
        const ScaledValue back = parseScaledValue(QString::fromLatin1(c.text));
        EXPECT_EQ(c.mode, back.mode) << c.text;
        EXPECT_NEAR(c.value, back.value, std::abs(c.value) * 1e-5) << c.text;
    }
}

TEST(ScaledValueTest, MalformedTextsFallBack) {
    // Two levels of fallback. Unless exactly one blank separates exactly two fields, the whole
    // text is dropped for adaptive 50; a doubled, leading or trailing blank already breaks this,
    // and a tab is no separator. With two fields each falls back alone: an unknown mode becomes
    // adaptive and keeps the 20, an unreadable value becomes 0 and keeps its mode.
    struct Case {
        const char* text;
        std::int32_t mode;
        double value;
    } cases[] = {{"", ScaledValue::kAdaptive, 50},
                 {"20", ScaledValue::kAdaptive, 50},
                 {"20  1179870840", ScaledValue::kAdaptive, 50},
                 {" 20 1179870840", ScaledValue::kAdaptive, 50},
                 {"20 1179870840 ", ScaledValue::kAdaptive, 50},
                 {"20\t1179870840", ScaledValue::kAdaptive, 50},
                 {"1 2 3", ScaledValue::kAdaptive, 50},
                 {"20 0", ScaledValue::kAdaptive, 20},
                 {"20 FSfx", ScaledValue::kAdaptive, 20},
                 {"20 99999999999", ScaledValue::kAdaptive, 20},
                 {"abc 1179870840", ScaledValue::kFixed, 0},
                 {"-7.5 1179870840", ScaledValue::kFixed, -7.5}};
    for (const Case& c : cases) {
        const ScaledValue v = parseScaledValue(QString::fromLatin1(c.text));
        EXPECT_EQ(c.mode, v.mode) << '"' << c.text << '"';
        EXPECT_EQ(c.value, v.value) << '"' << c.text << '"';
    }
}

TEST(ScaledValueTest, ConversionsToPixels) {
    const Rect bounds(0, 0, 300, 400); // diagonal 500
    // 50 % of the diagonal is 250; the next line's scale of 2 divides that to 125.
    EXPECT_FLOAT_EQ(250.0f, scaledValueToPixels(bounds, 1.0f, 1.0f, ScaledValue(ScaledValue::kAdaptive, 50)));
    EXPECT_FLOAT_EQ(125.0f, scaledValueToPixels(bounds, 2.0f, 1.0f, ScaledValue(ScaledValue::kAdaptive, 50)));
    EXPECT_FLOAT_EQ(20.0f, scaledValueToPixels(Rect(), 2.0f, 1.0f, ScaledValue(ScaledValue::kFixed, 40)));
    EXPECT_FLOAT_EQ(0.0f, scaledValueToPixels(Rect(), 1.0f, 1.0f, ScaledValue(ScaledValue::kAdaptive, 40)));
    // The factor 0.05 shortens the reference length: 500 × 0.05 × 50 % = 12.5.
    EXPECT_FLOAT_EQ(12.5f, percentToPixels(bounds, 1.0f, 0.05f, 50));
    // Empty bounds have no diagonal to divide by, so the result is 50 whatever the pixel count.
    EXPECT_FLOAT_EQ(50.0f, pixelsToPercent(Rect(), 1.0f, 1.0f, 10));
    // The pixel value passes through a float, so the way back is compared with a relative
    // tolerance.
    for (double percent : {0.5, 10.0, 33.3, 100.0}) {
        const float px = percentToPixels(bounds, 3.0f, 0.2f, percent);
        EXPECT_NEAR(percent, pixelsToPercent(bounds, 3.0f, 0.2f, px), percent * 1e-6);
    }
    EXPECT_FLOAT_EQ(15.0f, percentOfLengthToPixels(300.0f, 2.0f, 1.0f, 10));
}
