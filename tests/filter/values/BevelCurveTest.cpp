/*
 * Checks the bevel height curve in its three forms: built-in profiles, custom curves through
 * editable points, and the text record used to store both. Text is parsed into a BevelCurveRecord,
 * and the record is loaded into a BevelCurve, which is then sampled with valueAt. The custom cases
 * also look inside the curve, at the cubic segments and the pieces that sharp points create. The
 * last test covers the linear equation solver on its own.
 */
#include "filter/values/BevelCurve.h"
#include "filter/values/DynamicEquationSystem.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {
// Layout: a point count, then x, y and a sharp flag for each point, then the codes for the curve
// kind and the built-in profile. Here 3 points take 9 numbers.
const QString kBevelCurveDefaultText = "CustomCurve: 3 0 1 0 0.5 0.66 0 1 0 0 1650676784 1650611504";

// Only the kind is changed, so the default points (0, 1), (0.5, 0.66) and (1, 0) shape the curve.
BevelCurve customCurve() {
    BevelCurve curve;
    curve.curveKind = bevel::Custom;
    return curve;
}

// Central difference over x - 0.001 to x + 0.001. The caller must keep that whole span on one side
// of a joint to measure a single segment.
float slopeAt(BevelCurve& curve, float x) {
    const float h = 1e-3f;
    return (curve.valueAt(x + h) - curve.valueAt(x - h)) / (2 * h);
}
} // namespace

TEST(BevelCurve, DefaultCurveTextRoundTrips) {
    BevelCurve curve;
    BevelCurveRecord record;
    curve.toRecord(record);
    EXPECT_EQ(record.toString(), kBevelCurveDefaultText);

    BevelCurveRecord back;
    back.fromString(kBevelCurveDefaultText);
    EXPECT_EQ(back.toString(), kBevelCurveDefaultText);
    ASSERT_EQ(back.count, 3);
    EXPECT_FLOAT_EQ(back.points[1].x, 0.5f);
    EXPECT_FLOAT_EQ(back.points[1].y, 0.66f);

    // Both codes differ from the defaults, and two points are sharp, so a field that is dropped or
    // reset on reading shows up in the text. 0.333333 has six significant digits and must come
    // back unchanged.
    const QString custom = "CustomCurve: 4 0 0.2 1 0.25 0.8 0 0.75 0.333333 1 1 1 0 1650676785 1650611514";
    back.fromString(custom);
    EXPECT_EQ(back.toString(), custom);
}

// Each formula is written out independently of the curve code and compared at 101 positions. The
// last row uses an unknown profile code, which must behave like the flat slope 1 - r.
TEST(BevelCurve, BuiltInProfilesMatchTheirFormulas) {
    struct Case {
        std::int32_t profile;
        float (*height)(float);
    } cases[] = {
        {bevel::Button, [](float r) { return std::sqrt(1 - r * r); }},
        {bevel::Flat, [](float r) { return 1 - r; }},
        {bevel::Concave, [](float r) { return (1 - r) * (1 - r); }},
        {bevel::FlatCarve, [](float r) { return r; }},
        {bevel::RoundedCarve, [](float r) { return 1 - std::sqrt(1 - r * r); }},
        {bevel::RoundedPeak, [](float r) { return 1 - (2 * r - 1) * (2 * r - 1); }},
        {bevel::RoundedGroove, [](float r) { return (2 * r - 1) * (2 * r - 1); }},
        {bevel::SharpPeak, [](float r) { return r < 0.5f ? 2 * r : 2 - 2 * r; }},
        {bevel::SharpGroove, [](float r) { return r < 0.5f ? 1 - 2 * r : 2 * r - 1; }},
        {bevel::DoubleRounded,
         [](float r) { return r < 0.5f ? 1 - 2 * r * r : 0.5f - 2 * (r - 0.5f) * (r - 0.5f); }},
        {bevel::RollingSlope,
         [](float r) {
             // The three parts meet at 2/3 and 1/3: at r = 1/3 both 1 - 3/9 and 1/3 + 3/9 give
             // 2/3, and at r = 2/3 the term c is 0. At r = 1 the result is 1/3 - 1/3 = 0.
             const float c = 3 * (r - 2.0f / 3) * (r - 2.0f / 3);
             return r < 1.0f / 3 ? 1 - 3 * r * r : r < 2.0f / 3 ? 1.0f / 3 + c : 1.0f / 3 - c;
         }},
        {fourCC("zzzz"), [](float r) { return 1 - r; }},
    };
    for (const Case& c : cases) {
        BevelCurve curve;
        curve.builtInProfile = c.profile;
        for (int i = 0; i <= 100; ++i) {
            const float r = i / 100.0f;
            EXPECT_NEAR(curve.valueAt(r), c.height(r), 1e-5f) << c.profile << " at " << r;
        }
        // Positions outside 0 to 1 take the height of the nearer end.
        EXPECT_NEAR(curve.valueAt(-0.5f), c.height(0), 1e-6f);
        EXPECT_NEAR(curve.valueAt(2.0f), c.height(1), 1e-6f);
    }
    BevelCurve button;
    EXPECT_FLOAT_EQ(button.valueAt(0), 1);
    // sqrt(1 - 0.25) is about 0.866.
    EXPECT_NEAR(button.valueAt(0.5f), 0.866f, 1e-3f);
    EXPECT_FLOAT_EQ(button.valueAt(1), 0);
}

TEST(BevelCurve, CustomCurvePassesThroughPointsFlatAtTheEnds) {
    BevelCurve curve = customCurve();
    EXPECT_NEAR(curve.valueAt(0.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(curve.valueAt(0.5f), 0.66f, 1e-5f);
    EXPECT_NEAR(curve.valueAt(1.0f), 0.0f, 1e-5f);
    ASSERT_EQ(curve.pieces().size(), 1u);
    const BevelCurveSegment& first = curve.pieces()[0].segments.front();
    const BevelCurveSegment& last = curve.pieces()[0].segments.back();
    EXPECT_NEAR(first.c1, 0.0f, 1e-4f); // slope at 0 is c1 + 2 c2 0 + 3 c3 0
    // The same slope formula taken at the segment's far end, where the local variable is 1.
    EXPECT_NEAR(last.c1 + 2 * last.c2 + 3 * last.c3, 0.0f, 1e-4f);
    // Smooth at the inner point: both segments agree in slope.
    EXPECT_NEAR(slopeAt(curve, 0.5f - 2e-3f), slopeAt(curve, 0.5f + 2e-3f), 0.05f);
}

TEST(BevelCurve, SharpPointSplitsIntoTwoPieces) {
    BevelCurve curve = customCurve();
    // Replaces the default middle point at the same height, so only the sharp flag changes. The
    // smooth curve then ends at 0.5 and a separate one starts there.
    curve.setPoint(0.5f, {0.66f, true});
    EXPECT_NEAR(curve.valueAt(0.5f), 0.66f, 1e-5f);
    ASSERT_EQ(curve.pieces().size(), 2u);
    EXPECT_FLOAT_EQ(curve.pieces()[0].xEnd, 0.5f);
    EXPECT_FLOAT_EQ(curve.pieces()[1].xStart, 0.5f);
    // Two points per piece: each is a single segment.
    EXPECT_EQ(curve.pieces()[0].segments.size(), 1u);
}

TEST(BevelCurve, SetPointMergesNearPoints) {
    BevelCurve curve;
    // 0.505 is close enough to 0.5 to count as the same point: the height is replaced but x stays
    // 0.5, so there are still 3 points. 0.52 is too far away and becomes a fourth.
    curve.setPoint(0.505f, {0.2f, false});
    ASSERT_EQ(curve.points().size(), 3u);
    EXPECT_FLOAT_EQ(curve.points().at(0.5f).y, 0.2f);
    curve.setPoint(0.52f, {0.1f, false});
    EXPECT_EQ(curve.points().size(), 4u);

    auto p = curve.pointNear(0.509f);
    ASSERT_NE(p, curve.noPoint());
    EXPECT_FLOAT_EQ(p->first, 0.5f);
    // 0.509 lies 0.009 from 0.5 but 0.011 from 0.52, so the second point is already out of reach.
    EXPECT_EQ(curve.otherPointNear(0.509f, p), curve.noPoint());
    auto before = curve.pointBefore(p);
    ASSERT_NE(before, curve.noPoint());
    EXPECT_FLOAT_EQ(before->first, 0.0f);
    EXPECT_EQ(curve.pointBefore(curve.pointNear(0.0f)), curve.noPoint());
    // Removal hands back the point's value. The iterator p must not be used after this call.
    EXPECT_FLOAT_EQ(curve.removePoint(p).y, 0.2f);
    EXPECT_EQ(curve.points().size(), 3u);
}

// A wrong prefix, including wrong letter case or no space after the colon, leaves the defaults
// even where the text holds other codes. An unreadable or negative count is taken as 0 and the
// codes after it are still read, while missing codes fall back to built-in and button. A huge
// count is capped at 25.
TEST(BevelCurve, RecordTextEdgeCases) {
    struct Case {
        QString text;
        int count;
        std::int32_t kind, profile;
    } cases[] = {
        {"CustomCurve: 0 1650676785 1650611504", 0, bevel::Custom, bevel::Button},
        {"customcurve: 3 0 1 0 0.5 0.66 0 1 0 0 1650676785 1650611505", 0, bevel::BuiltIn, bevel::Button},
        {"CustomCurve:3 0 1 0", 0, bevel::BuiltIn, bevel::Button},
        {"CustomCurve: 1 0.5 0.5 0", 1, bevel::BuiltIn, bevel::Button},
        {"CustomCurve: x 1650676785 1650611505", 0, bevel::Custom, bevel::Flat},
        {"CustomCurve: -4 1650676785 1650611505", 0, bevel::Custom, bevel::Flat},
        {"CustomCurve: 2147483647 0 1 0", 25, bevel::BuiltIn, bevel::Button},
        {"", 0, bevel::BuiltIn, bevel::Button},
    };
    for (const Case& c : cases) {
        BevelCurveRecord record;
        record.fromString(c.text);
        EXPECT_EQ(record.count, c.count) << qPrintable(c.text);
        EXPECT_EQ(record.curveKind, c.kind) << qPrintable(c.text);
        EXPECT_EQ(record.builtInProfile, c.profile) << qPrintable(c.text);
        BevelCurve curve;
        curve.fromRecord(record);
        EXPECT_LE(curve.points().size(), 25u);
        const float v = curve.valueAt(0.5f);
        // Whatever the record held, the loaded curve must give a height from 0 to 1. The
        // comparison also fails for NaN.
        EXPECT_TRUE(v >= 0 && v <= 1);
    }

    // A custom curve without points evaluates to 0 everywhere.
    BevelCurveRecord record;
    record.fromString("CustomCurve: 0 1650676785 1650611504");
    BevelCurve curve;
    curve.fromRecord(record);
    for (float x : {0.0f, 0.3f, 1.0f})
        EXPECT_EQ(curve.valueAt(x), 0.0f);

    // 40 declared points with all their fields: 25 kept, the codes still found.
    QString many = "CustomCurve: 40";
    for (int i = 0; i < 40; ++i)
        many += QString(" %1 0.5 0").arg(i / 40.0);
    // The codes follow 120 point fields. The reader has to step over the 45 fields of the 15
    // surplus points, or it would take point values for codes.
    many += " 1650676785 1650611505";
    record.fromString(many);
    EXPECT_EQ(record.count, 25);
    EXPECT_EQ(record.curveKind, bevel::Custom);

    // Non-numbers, NaN included, read as 0.
    record.fromString("CustomCurve: 2 nan inf 1 x 0.5 0");
    // The bad fields still use up their places: "nan inf 1" is the first point with x and y of 0
    // and the sharp flag set, and "x 0.5 0" is the second.
    EXPECT_EQ(record.count, 2);
    EXPECT_EQ(record.points[0].x, 0.0f);
    EXPECT_EQ(record.points[0].y, 0.0f);
    EXPECT_TRUE(record.points[0].sharp);
    EXPECT_EQ(record.points[1].x, 0.0f);
}

TEST(BevelCurve, ThirtyPointsWriteTwentyFive) {
    BevelCurve curve;
    // The points are 0.03 apart, from 0.02 to 0.89, which is wide enough that they do not merge
    // with each other. The curve may hold more than 25 points, but a record may not.
    for (int i = 0; i < 30; ++i)
        curve.setPoint(0.02f + i * 0.03f, {0.5f, false});
    ASSERT_GE(curve.points().size(), 30u);
    BevelCurveRecord record;
    curve.toRecord(record);
    EXPECT_EQ(record.count, 25);
    EXPECT_FLOAT_EQ(record.points[0].x, 0.0f);
}

TEST(DynamicEquationSystem, SolvesWithPivotingAndDetectsSingular) {
    // 0x + 2y + z = 5; x + y + z = 6; 2x + y - z = 1  ->  x = 1, y = 1, z = 4 (needs a row swap)
    DynamicEquationSystem<float> system(3);
    const float a[3][3] = {{0, 2, 1}, {1, 1, 1}, {2, 1, -1}};
    // With x = 1, y = 1 and z = 4 the rows give 2 + 4 = 6, 1 + 1 + 4 = 6 and 2 + 1 - 4 = -1. The
    // first coefficient is 0, so elimination cannot start without exchanging rows.
    const float b[3] = {6, 6, -1};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            system.row(i).coefficients[j] = a[i][j];
        system.row(i).rhs = b[i];
    }
    ASSERT_TRUE(system.solve());
    // solve() leaves the solution in the right-hand sides, in the order of the unknowns despite
    // the exchange.
    EXPECT_NEAR(system.row(0).rhs, 1.0f, 1e-5f);
    EXPECT_NEAR(system.row(1).rhs, 1.0f, 1e-5f);
    EXPECT_NEAR(system.row(2).rhs, 4.0f, 1e-5f);

    DynamicEquationSystem<float> singular(2);
    singular.row(0).coefficients = {1, 2};
    // Twice the first row, so elimination leaves no usable pivot and solve() must report failure.
    singular.row(1).coefficients = {2, 4};
    EXPECT_FALSE(singular.solve());
}
