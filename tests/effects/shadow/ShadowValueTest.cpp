/*
 * Checks the placement of a shadow as text, as geometry and as filter settings. ShadowValue is
 * read from and written to a line of fields split by bars, and turns a source rectangle into four
 * corner points and their bounds. ShadowInverseMap goes the other way, from a point of the placed
 * shape back to the source, and is tested against the forward map written out here. The last tests
 * follow the placement into ShadowFilter, for the output rectangle with its blur margin and for
 * the upgrade of older settings.
 */
#include "effects/shadow/ShadowValue.h"
#include "EffectRenderTestSupport.h"
#include "effects/shadow/ShadowFilter.h"
#include "effects/shadow/ShadowInverseMap.h"
#include "filter/values/ScaledValue.h"
#include "image/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {

// Seventeen fields: field 0 is the mode, 1 to 8 are the corner offsets with their unit codes, and
// 9 to 16 are the corner fractions.
const char* const kDefaultText =
    "0|2 1179869540|1 1179869540|2 1179869540|1 1179869540|2 1179869540|"
    "1 1179869540|2 1179869540|1 1179869540|0.0848329|1.86|0.12987|1.86441|0|0|0|0";

// Compares by text, so maxDistance and digits beyond the six that are written do not count.
bool isDefault(const ShadowValue& v) {
    return v.toString() == QLatin1String(kDefaultText);
}

// The text with field i (0-based) replaced.
QString withField(int i, const QString& field) {
    QStringList fields = QString::fromLatin1(kDefaultText).split(QLatin1Char('|'));
    // i must be from 0 to 16, as the list has exactly seventeen entries.
    fields[i] = field;
    return fields.join(QLatin1Char('|'));
}

// The forward bilinear map of source onto the corners.
void forward(const double c[4][2], const Rect& s, double x, double y, double out[2]) {
    // u runs from 0 at the left to 1 at the right, t from 0 at the bottom to 1 at the top. Corners
    // are ordered top left, top right, bottom left, bottom right, so a point halfway along the
    // bottom edge lands midway between c[2] and c[3]. The source needs a width and a height, or
    // this divides by zero.
    const double u = (x - s.left) / double(s.right - s.left), t = (y - s.bottom) / double(s.top - s.bottom);
    for (int j = 0; j < 2; ++j)
        out[j] = (1 - t) * ((1 - u) * c[2][j] + u * c[3][j]) + t * ((1 - u) * c[0][j] + u * c[1][j]);
}

} // namespace

TEST(ShadowValue, DefaultTextRoundTripsAndShortTextsKeepTheDefaults) {
    EXPECT_EQ(ShadowValue().toString(), QLatin1String(kDefaultText));
    EXPECT_TRUE(isDefault(ShadowValue(QString::fromLatin1(kDefaultText))));
    // Keeps fields 0 to 15, one short of a complete text.
    const QString cut = QString::fromLatin1(kDefaultText).section(QLatin1Char('|'), 0, 15);
    // Starting from values that differ from the defaults shows that a short text resets them
    // instead of leaving them alone. The text "1" must not even switch the mode.
    ShadowValue changed;
    changed.dropShadow = true;
    changed.cornerFractions[3] = 5;
    for (const QString& text : {QString(), QStringLiteral("1"), cut}) {
        SCOPED_TRACE(text.toStdString());
        ShadowValue v = changed;
        v.fromString(text);
        EXPECT_TRUE(isDefault(v));
    }
    // Fields after the seventeenth are ignored; maxDistance is not part of the text.
    ShadowValue v;
    v.maxDistance = 40.0f;
    // Field 16 is the last fraction, cornerFractions[7], and the two extra fields follow it.
    v.fromString(withField(16, QStringLiteral("0.5")) + QStringLiteral("|9|9"));
    EXPECT_EQ(v.cornerFractions[7], 0.5);
    EXPECT_EQ(v.maxDistance, 40.0f);
}

TEST(ShadowValue, ReadsEachFieldAsTheFormSays) {
    // For the mode, any nonzero number means a drop shadow and text that is no number means none.
    // An offset without a unit, or with two spaces before it, becomes 50 adaptive as a whole. An
    // unknown unit keeps the number and becomes adaptive, while an unreadable number becomes 0 and
    // keeps its unit.
    struct Case {
        int field;
        const char* text;
        bool drop;
        ScaledValue offset; // of field 1 (offset 0)
    } cases[] = {
        {0, "-1", true, {ScaledValue::kAdaptive, 2}},
        {0, "7", true, {ScaledValue::kAdaptive, 2}},
        {0, "x", false, {ScaledValue::kAdaptive, 2}},
        {1, "5", false, {ScaledValue::kAdaptive, 50}},
        {1, "5  1179870840", false, {ScaledValue::kAdaptive, 50}},
        {1, "5 0", false, {ScaledValue::kAdaptive, 5}},
        {1, "7.5 1179870840", false, {ScaledValue::kFixed, 7.5}},
        {1, "zz 1179870840", false, {ScaledValue::kFixed, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ShadowValue v(withField(c.field, QString::fromLatin1(c.text)));
        EXPECT_EQ(v.dropShadow, c.drop);
        EXPECT_EQ(v.cornerOffsets[0], c.offset);
    }
    // An unreadable fraction becomes 0, not the default of 0.0848329.
    EXPECT_EQ(ShadowValue(withField(9, QStringLiteral("nope"))).cornerFractions[0], 0.0);

    ShadowValue v;
    v.cornerFractions[0] = 0.123456789;
    v.cornerFractions[1] = 0.00001;
    v.cornerOffsets[0].value = 1234567.0;
    // Numbers are written with six significant digits, so saving and reading a value can change it
    // slightly.
    const QStringList fields = v.toString().split(QLatin1Char('|'));
    EXPECT_EQ(fields[9], QLatin1String("0.123457"));
    EXPECT_EQ(fields[10], QLatin1String("1e-05"));
    EXPECT_EQ(fields[1], QLatin1String("1.23457e+06 1179869540"));
}

TEST(ShadowValue, CornersAndBoundsOfThePlacement) {
    const Rect s(0, 0, 100, 100);
    double c[4][2];
    // The default fractions add to the source corners: the top left goes to 0.0848329 × 100 =
    // 8.48329 and 1.86 × 100 = 186, the top right to 100 + 12.987 = 112.987. The bottom corners
    // stay where they are.
    ShadowValue().cornerPoints(s, s, 1.0, c);
    const double expected[4][2] = {{8.48329, 186}, {112.987, 186.441}, {0, 100}, {100, 100}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_NEAR(c[i][j], expected[i][j], 1e-9) << i << "," << j;
    EXPECT_EQ(ShadowValue().mapRectBounds(s, s, s, 1.0), Rect(0, 100, 113, 187));

    // Equal drop offsets move the rectangle rigidly, rounded outward; adaptive ones are a
    // percentage of the basis's diagonal divided by the scale.
    ShadowValue drop;
    drop.dropShadow = true;
    for (int i = 0; i < 8; ++i)
        drop.cornerOffsets[i] = ScaledValue(ScaledValue::kFixed, i % 2 ? -3.5 : 5.0);
    // The top edge is 20 - 3.5 = 16.5, rounded down to 16, and the bottom is 56.5, rounded up to
    // 57. At scale 0.5 the offsets are divided by the scale and become 10 and -7.
    EXPECT_EQ(drop.mapRectBounds(Rect(10, 20, 40, 60), s, Rect(10, 20, 40, 60), 1.0), Rect(15, 16, 45, 57));
    EXPECT_EQ(drop.mapRectBounds(Rect(10, 20, 40, 60), s, Rect(10, 20, 40, 60), 0.5), Rect(20, 13, 50, 53));
    for (int i = 0; i < 8; ++i)
        drop.cornerOffsets[i] = ScaledValue(ScaledValue::kAdaptive, 10);
    // The diagonal of 30 by 40 is 50; 10 percent of it is 5, and divided by the scale of 2 this
    // gives 2.5.
    drop.cornerPoints(Rect(0, 0, 30, 40), Rect(0, 0, 30, 40), 2.0, c);
    EXPECT_NEAR(c[3][0], 30 + 2.5, 1e-5);
    EXPECT_NEAR(c[0][1], 2.5, 1e-5);

    // A source without width or height has no placement, and a placement beyond any number none either.
    for (const Rect& empty : {Rect(5, 5, 5, 50), Rect(5, 5, 50, 5)})
        EXPECT_EQ(ShadowValue().mapRectBounds(empty, s, Rect(1, 2, 3, 4), 1.0), Rect(1, 2, 3, 4));
    ShadowValue wild;
    // With a corner that is not a number, the bounds fall back to the rectangle passed third.
    wild.cornerFractions[1] = std::nan("");
    EXPECT_EQ(wild.mapRectBounds(s, s, s, 1.0), s);
    // A huge but finite corner is kept within limits instead: the edge ends between 2^28 and 2^30,
    // which still fits an int.
    wild.cornerFractions[1] = 1e300;
    const Rect far = wild.mapRectBounds(s, s, s, 1.0);
    EXPECT_GT(far.bottom, 1 << 28);
    EXPECT_LT(far.bottom, 1 << 30);
}

TEST(ShadowInverseMap, FindsTheSourcePointOfEveryPointOfTheQuadrilateral) {
    // Neither square nor at the origin, so mixing up the axes or forgetting the offset would show.
    const Rect s(10, 20, 70, 60);
    const double quads[][4][2] = {
        {{15.1, 94.4}, {77.8, 94.6}, {10, 60}, {70, 60}}, // the default, thrown forward
        {{28, 4}, {91, 4}, {10, 60}, {70, 60}},           // thrown backward
        {{16, 23}, {76, 23}, {16, 63}, {76, 63}},         // a drop shadow
        {{0, 0}, {90, 10}, {20, 70}, {60, 50}},           // every corner moved
    };
    // A fixed seed makes the points the same in each run.
    RandomGenerator random(5);
    for (const auto& c : quads) {
        const ShadowInverseMap map(c, s);
        for (int i = 0; i < 200; ++i) {
            const double x = random.uniformBetween(s.left, s.right),
                         y = random.uniformBetween(s.top, s.bottom);
            double p[2], back[2];
            forward(c, s, x, y, p);
            // Asserted because back is read next and has no value of its own before the call.
            ASSERT_TRUE(map.sourcePoint(p[0], p[1], back)) << x << "," << y;
            EXPECT_NEAR(back[0], x, 1e-6);
            EXPECT_NEAR(back[1], y, 1e-6);
        }
    }
    // Beyond the crossing of the lines through the top and bottom edges of a trapezoid.
    const double trapezoid[4][2] = {{30, 0}, {50, 0}, {10, 60}, {70, 60}};
    double p[2];
    // The sloping sides meet at (40, -30), where the width shrinks to 0. A point at y = -200 lies
    // past that and has no source, while y = -2 is outside the shape but before the meeting point
    // and still has one.
    EXPECT_FALSE(ShadowInverseMap(trapezoid, s).sourcePoint(40, -200, p));
    EXPECT_TRUE(ShadowInverseMap(trapezoid, s).sourcePoint(40, -2, p));
    EXPECT_FALSE(ShadowInverseMap(quads[0], Rect(10, 20, 10, 60)).sourcePoint(20, 70, p));
    // The top corners coincide with the bottom ones, so the area is zero and even a point on the
    // remaining line has no source.
    const double flat[4][2] = {{10, 60}, {70, 60}, {10, 60}, {70, 60}};
    EXPECT_FALSE(ShadowInverseMap(flat, s).sourcePoint(20, 70, p));
    EXPECT_FALSE(ShadowInverseMap(flat, s).sourcePoint(20, 60, p));
}

TEST(ShadowFilterRects, OutputRectangleCoversTheQuadrilateralAndItsBlur) {
    const ParameterMap defaults = test::effectDefaults<ShadowFilter>();
    const Rect s(0, 0, 100, 100);
    const ShadowFilter filter;
    // Adaptive blur counts thousandths of the diagonal, unlike the offsets, which count
    // hundredths: 33.8 × 0.001 × 141.42 is about 4.78.
    EXPECT_NEAR(shadowMaxBlur(defaults, s, 1.0), 33.8 * 0.001 * std::sqrt(20000.0), 1e-4);
    // The placement's bounds (0, 100, 113, 187) grow by 15 on each side, a little over three times
    // the blur, and are joined with the source, which gives the top edge of 0.
    EXPECT_EQ(filter.outputRectForInput(s, Rect(0, 0, 500, 500), 1.0, defaults), Rect(-15, 0, 128, 202));

    ParameterMap unblurred = defaults;
    unblurred.insert(ShadowFilter::kOverallBlur, QStringLiteral("0 1179869540"));
    unblurred.insert(ShadowFilter::kPerspectiveBlur, QStringLiteral("0 1179869540"));
    EXPECT_EQ(filter.outputRectForInput(s, s, 1.0, unblurred), Rect(0, 0, 113, 187));

    // Drop-shadow mode has no perspective blur; a missing blur key reads as 50 adaptive.
    ParameterMap drop = defaults;
    drop.insert(ShadowFilter::kInPreview, withField(0, QStringLiteral("1")));
    drop.insert(ShadowFilter::kOverallBlur, QStringLiteral("10 1179870840"));
    // A fixed blur is divided by the scale: 10 / 2 = 5.
    EXPECT_NEAR(shadowMaxBlur(drop, s, 2.0), 5.0, 1e-6);
    drop.remove(ShadowFilter::kOverallBlur);
    EXPECT_NEAR(shadowMaxBlur(drop, s, 1.0), 50 * 0.001 * std::sqrt(20000.0), 1e-4);

    for (const Rect& empty : {Rect(20, 30, 20, 90), Rect(20, 30, 80, 30)})
        EXPECT_EQ(filter.outputRectForInput(empty, s, 1.0, defaults), empty);
}

TEST(ShadowFilterSettings, OlderSettingsBecomeThePlacement) {
    const ShadowFilter filter;
    // The map holds older keys alone, with one offset present but empty and most of the others
    // absent, to show how each gap is filled: the empty offset reads as 50 adaptive and a missing
    // fraction as 0.
    ParameterMap p;
    p.insert(ShadowFilter::kLegacyColor, QStringLiteral("RGB: 10 20 30 "));
    p.insert(ShadowFilter::kLegacyMode, -1);
    p.insert(ShadowFilter::kLegacyOffsets[0], QStringLiteral("4 1179870840"));
    p.insert(ShadowFilter::kLegacyOffsets[1], QString());
    p.insert(ShadowFilter::kLegacyFractions[3], 0.25);
    filter.fixUpParameters(p, QStringLiteral("Shadow"));
    const ShadowValue v(p.value(ShadowFilter::kInPreview).toString());
    EXPECT_TRUE(v.dropShadow);
    EXPECT_EQ(v.cornerOffsets[0], ScaledValue(ScaledValue::kFixed, 4));
    EXPECT_EQ(v.cornerOffsets[1], ScaledValue(ScaledValue::kAdaptive, 50));
    EXPECT_EQ(v.cornerFractions[3], 0.25);
    EXPECT_EQ(v.cornerFractions[0], 0.0);
    EXPECT_EQ(p.value(ShadowFilter::kColor).toString(), QLatin1String("RGB: 10 20 30 "));

    // Without any older keys the placement reads as the default mode and no colour is made up.
    ParameterMap bare;
    filter.fixUpParameters(bare, QStringLiteral("Shadow"));
    EXPECT_FALSE(ShadowValue(bare.value(ShadowFilter::kInPreview).toString()).dropShadow);
    EXPECT_EQ(bare.value(ShadowFilter::kColor).toString(), QString());
}
