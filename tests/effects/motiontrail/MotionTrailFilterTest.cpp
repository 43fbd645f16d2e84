/*
 * Tests the motion trail effect without rendering pixels: the text form of a trail, its handle
 * points, the parameter table, the upgrade of older settings, the placement of copies, the output
 * rectangle and the fade weights. The text is parsed into a direction, a length with its unit, and
 * a bend; buildMotionTrailPath turns these into a series of positions and scales. On a path,
 * setCurrentCopy has to come before the position, scale or rectangle of a copy is asked for. Most
 * cases use a 300 × 400 image, whose diagonal of 500 makes adaptive lengths easy to follow.
 */
#include "effects/motiontrail/MotionTrailFilter.h"
#include "EffectFilterTestSupport.h"
#include "effects/frame/CompoundValueText.h"
#include "effects/motiontrail/MotionTrailPath.h"
#include "effects/motiontrail/MotionTrailSettings.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ScaledValue.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lustrane;

namespace {

// In the trail texts the unit stands as a decimal number after the length: 1179869540 is adaptive,
// a percentage of the image diagonal, and 1179870840 is fixed, a length in pixels.
constexpr std::int32_t kMotionTrailAd = ScaledValue::kAdaptive;
constexpr std::int32_t kMotionTrailFx = ScaledValue::kFixed;

// Starts from the filter's defaults, so Opacity and Mask Selection keep theirs, and replaces only
// the three values that shape the path.
ParameterMap trail(const char* text, int taper, int compress) {
    ParameterMap map = test::ownDefaults<MotionTrailFilter>();
    map.insert(MotionTrailFilter::kInPreview, QString::fromLatin1(text));
    map.insert(MotionTrailFilter::kTaper, taper);
    map.insert(MotionTrailFilter::kCompressSides, compress);
    return map;
}

TEST(MotionTrailValue, ReadsAndWritesItsText) {
    // Reading keeps the fraction of the direction, but writing cuts it towards zero, so 45.7 comes
    // back as 45 and -45.7 as -45. With fewer than four fields the whole text is dropped for
    // 0|50|0.5|0; a fifth field is ignored. A length without a unit becomes 50 adaptive, while an
    // unknown unit such as 1234 keeps the number and turns adaptive. Text that is no number reads
    // as 0, unlike nan or inf.
    const struct {
        const char* text;
        double direction;
        std::int32_t mode;
        double length;
        double bendPosition;
        double bendOffset;
        const char* written;
    } cases[] = {
        {"45.7|10 1179870840|0.5|0", 45.7, kMotionTrailFx, 10, 0.5, 0, "45|10 1179870840|0.5|0"},
        {"-45.7|10 1179870840|0.5|0", -45.7, kMotionTrailFx, 10, 0.5, 0, "-45|10 1179870840|0.5|0"},
        {"30|15 1179869540|0.25", 0, kMotionTrailAd, 50, 0.5, 0, "0|50 1179869540|0.5|0"},
        {"30|15|0.25|0.1", 30, kMotionTrailAd, 50, 0.25, 0.1, "30|50 1179869540|0.25|0.1"},
        {"30|15 1234|0.25|0.1|9", 30, kMotionTrailAd, 15, 0.25, 0.1, "30|15 1179869540|0.25|0.1"},
        {"x|15 1179869540|y|", 0, kMotionTrailAd, 15, 0, 0, "0|15 1179869540|0|0"},
        // Fields that are not finite read as the record's defaults.
        {"nan|inf 1179870840|-inf|nan", 0, kMotionTrailAd, 50, 0.5, 0, "0|50 1179869540|0.5|0"},
        {"60|20 1179869540|0.5|0", 60, kMotionTrailAd, 20, 0.5, 0, "60|20 1179869540|0.5|0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const MotionTrailValue v = motionTrailFromString(QString::fromLatin1(c.text));
        EXPECT_EQ(v.direction, c.direction);
        EXPECT_EQ(v.distance.mode, c.mode);
        EXPECT_EQ(v.distance.value, c.length);
        // The third and fourth fields of the value are the bend's position along the trail and its
        // sideways offset, both as fractions of the length.
        EXPECT_EQ(v.third, c.bendPosition);
        EXPECT_EQ(v.fourth, c.bendOffset);
        EXPECT_EQ(motionTrailToString(v), QString::fromLatin1(c.written));
    }
    // The filter's default trail differs from what the parser falls back to: 60|20 here, 0|50 for
    // text it cannot use.
    EXPECT_EQ(MotionTrailFilter::defaultTrailText(), "60|20 1179869540|0.5|0");
}

// The handles the in-preview control draws: the bend lies to the right of the travel by its offset.
TEST(MotionTrailValue, PointsOfTheTrail) {
    // Angle 90 points up, which is negative y. In the first row the bend lies 0.5 × 100 up and 0.2
    // × 100 to the right of the travel, so at (20, -50). In the second, scale 2 halves the length
    // to 50; right of an eastward trail is down, so the offset -0.5 moves the bend 25 up.
    const struct {
        const char* text;
        double scale;
        Vector2<float> bend, end; // from the start
    } cases[] = {
        {"90|100 1179870840|0.5|0.2", 1.0, {20, -50}, {0, -100}},
        {"0|100 1179870840|0.25|-0.5", 2.0, {12.5f, -25}, {50, 0}},
        {"180|20 1179869540|1|0", 1.0, {-100, 0}, {-100, 0}}, // 20 % of a diagonal of 500
    };
    // Right and bottom are exclusive: the pixels run from 10 to 30 and from 20 to 40, so the
    // centre, where the trail starts, is (20, 30).
    const Rect shape(10, 20, 31, 41);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const MotionTrailPoints p = motionTrailPoints(motionTrailFromString(QString::fromLatin1(c.text)),
                                                      Rect(0, 0, 300, 400), shape, c.scale);
        EXPECT_EQ(p.start, Vector2<float>(20, 30));
        EXPECT_NEAR(p.bend.x - p.start.x, c.bend.x, 1e-3);
        EXPECT_NEAR(p.bend.y - p.start.y, c.bend.y, 1e-3);
        EXPECT_NEAR(p.end.x - p.start.x, c.end.x, 1e-3);
        EXPECT_NEAR(p.end.y - p.start.y, c.end.y, 1e-3);
    }
}

TEST(MotionTrailFilter, RegistersItsTable) {
    const test::ParameterRow rows[] = {
        {MotionTrailFilter::kInPreview, 10, QStringLiteral("60|20 1179869540|0.5|0"),
         "Motion Trail In Preview"},
        {MotionTrailFilter::kTaper, 2, 61, "Taper"},
        {MotionTrailFilter::kCompressSides, 2, 50, "Compress Sides"},
        {MotionTrailFilter::kOpacity, 2, 35, "Opacity"},
        {MotionTrailFilter::kMaskSelection, 2, 50, "Mask Selection"},
    };
    test::ownDefaults<MotionTrailFilter>();
    test::expectParameterRows(MotionTrailFilter::kCode, rows);
    EXPECT_EQ(test::ownKeyCount(MotionTrailFilter::kCode), 5);
    EXPECT_TRUE(MotionTrailFilter().requiresShape());
    EXPECT_EQ(MotionTrailFilter().outputLayerMode(0, ParameterMap()), 4);
}

TEST(MotionTrailFilter, UpgradesOlderSettings) {
    const MotionTrailFilter filter;
    // Each older value is limited before it enters the text: direction 400 becomes 360, bend
    // position 3 becomes 2 and offset -5 becomes -2. A missing length turns into 50 adaptive and a
    // missing bend position into 0, not the parser's 0.5. Direction 12.9 is cut to 12.
    const struct {
        const char* name;
        QString params;
        const char* inPreview;
    } cases[] = {
        {"clamped",
         test::settingParam(MotionTrailFilter::kLegacyDirection, "400") +
             test::settingParam(MotionTrailFilter::kLegacyLength, "30 1179870840") +
             test::settingParam(MotionTrailFilter::kLegacyBendPosition, "3") +
             test::settingParam(MotionTrailFilter::kLegacyBendOffset, "-5"),
         "360|30 1179870840|2|-2"},
        {"none of the older keys", QString(), "0|50 1179869540|0|0"},
        {"fractional",
         test::settingParam(MotionTrailFilter::kLegacyDirection, "12.9") +
             test::settingParam(MotionTrailFilter::kLegacyBendPosition, "0.25"),
         "12|50 1179869540|0.25|0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The map already holds the default trail 60|20, so the expected 0|50 in the second case
        // shows that the upgrade replaces it when the setting has no trail of its own.
        ParameterMap map = test::ownDefaults<MotionTrailFilter>();
        QString log;
        ASSERT_TRUE(filter.readSettingElement("<setting>" + c.params + "</setting>", "MotionTrail", map, log))
            << qPrintable(log);
        // The upgrade must follow the reading, since it builds the trail from the older keys that
        // readSettingElement put into the map.
        filter.fixUpParameters(map, "MotionTrail");
        EXPECT_EQ(map.value(MotionTrailFilter::kInPreview).toString(), QString::fromLatin1(c.inPreview));
    }

    // A current setting keeps its trail; the seeded older keys stay as seeded.
    ParameterMap map = test::ownDefaults<MotionTrailFilter>();
    QString log;
    ASSERT_TRUE(filter.readSettingElement(
        "<setting>" + test::settingParam(MotionTrailFilter::kInPreview, "10|5 1179870840|0.4|0.1") +
            "</setting>",
        "MotionTrail", map, log));
    EXPECT_EQ(map.value(MotionTrailFilter::kInPreview).toString(), "10|5 1179870840|0.4|0.1");
    EXPECT_EQ(map.value(MotionTrailFilter::kLegacyDirection), QVariant(0.0));
    EXPECT_EQ(map.value(MotionTrailFilter::kLegacyLength), QVariant(QString()));
}

TEST(MotionTrailPath, PlacesCopiesAlongTheTrail) {
    const Rect w(0, 0, 300, 400); // diagonal 500
    const Rect shape(100, 100, 141, 121);
    // Length 0, Taper 0: one copy, at the shape's own place and size.
    {
        MotionTrailPath path = buildMotionTrailPath(trail("0|0 1179869540|0.5|0", 0, 50), w, shape, 1.0);
        ASSERT_EQ(path.copyCount(), 1);
        // Position, scale and copyRect all refer to the copy selected here.
        path.setCurrentCopy(0);
        EXPECT_EQ(path.currentPosition(), Vector2<float>(120.0f, 110.0f));
        EXPECT_EQ(path.currentScale(), 1.0f);
        EXPECT_EQ(path.copyRect(shape), shape);
    }
    // A straight trail of 100 pixels up: copies on the line, 5.5 pixels apart.
    {
        // 20 % of the diagonal of 500 is the length of 100.
        MotionTrailPath path = buildMotionTrailPath(trail("90|20 1179869540|0.5|0", 0, 0), w, shape, 1.0);
        EXPECT_NEAR(path.length(), 100.0f, 1e-3f);
        EXPECT_EQ(path.copyCount(), 19); // t = 0, 0.055 … 0.99
        for (int i = 0; i < path.copyCount(); ++i) {
            EXPECT_FLOAT_EQ(path.positions()[i].x, 120.0f);
            // Up is negative y, so copy 18, the last, lies at 110 - 99 = 11.
            EXPECT_NEAR(path.positions()[i].y, 110.0f - 5.5f * i, 1e-3f);
        }
        // The end point gets no copy of its own: at t = 1 the weight is 0, as the fade test below
        // shows, and a copy there would add nothing.
        EXPECT_LT(path.parameters().back(), 1.0f);
    }
    // Length 0 with Taper: all at the centre, each smaller than the one before, down to nothing.
    {
        MotionTrailPath path = buildMotionTrailPath(trail("0|0 1179869540|0.5|0", 100, 0), w, shape, 1.0);
        // With a single copy the loop below would pass without comparing one copy to another.
        ASSERT_GT(path.copyCount(), 2);
        // The start value lies above the scale of the first copy, so that the first comparison can
        // pass.
        float last = 2.0f;
        for (int i = 0; i < path.copyCount(); ++i) {
            path.setCurrentCopy(i);
            EXPECT_EQ(path.currentPosition(), Vector2<float>(120.0f, 110.0f));
            EXPECT_LT(path.currentScale(), last);
            last = path.currentScale();
        }
        EXPECT_LT(last, 0.25f);
    }
    // A negative Taper grows the copies faster than a short trail moves them: the trail ends.
    for (int taper : {-100, -40, -1}) {
        SCOPED_TRACE(taper);
        MotionTrailPath path = buildMotionTrailPath(trail("0|1 1179870840|0.5|0", taper, 0), w, shape, 1.0);
        EXPECT_EQ(path.copyCount(), 1);
    }
    // Stored values far outside the ranges still give a bounded trail.
    {
        MotionTrailPath path =
            buildMotionTrailPath(trail("1e30|1e30 1179870840|1e30|-1e30", 1 << 30, 1 << 30), w, shape, 1.0);
        // At 5.5 pixels a step, a length of 1e30 taken literally would ask for about 1.8e29
        // copies, far more than an int can count, so the length has to be limited before the
        // copies are laid out.
        EXPECT_LT(path.copyCount(), 5000);
        for (const TrailCopyStep& step : trailCopySteps(path, 1))
            EXPECT_LE(step.factor, kMaximumTrailFactor);
    }
}

// copyRect gives exactly the pixels whose source, under the inverse placement, lies inside R.
TEST(MotionTrailPath, CopyRectHoldsThePixelsWhoseSourceIsInside) {
    const Rect w(0, 0, 300, 400);
    const Rect shape(100, 100, 141, 121);
    MotionTrailPath path = buildMotionTrailPath(trail("30|30 1179869540|0.3|0.2", 61, 50), w, shape, 1.0);
    // Every seventh copy is enough to meet different positions and scales along the bent, tapered
    // trail.
    for (int i = 0; i < path.copyCount(); i += 7) {
        path.setCurrentCopy(i);
        const Rect k = path.copyRect(shape);
        const float s = path.currentScale();
        const Vector2<float> p = path.currentPosition(), c = path.start();
        // The scan goes two pixels beyond the rectangle on each side, so one that is too small
        // fails as well as one that is too large.
        for (int y = k.top - 2; y < k.bottom + 2; ++y)
            for (int x = k.left - 2; x < k.right + 2; ++x) {
                // Undoes the placement: subtract the copy's centre, divide by its scale, add the
                // shape's centre. With scale 0.5, copy centre (200, 80) and shape centre (120,
                // 110), pixel (210, 85) comes from (140, 120), the last pixel of the shape and so
                // inside.
                const float sx = (x - p.x) / s + c.x, sy = (y - p.y) / s + c.y;
                const bool inside = sx >= shape.left - 1e-3f && sx <= shape.right - 1 + 1e-3f &&
                                    sy >= shape.top - 1e-3f && sy <= shape.bottom - 1 + 1e-3f;
                // Pixels whose source falls within 0.01 of an edge line are left out, because
                // float rounding may put them on either side. The tolerance of 0.001 above is
                // smaller, so it cannot decide a pixel that is tested.
                const bool margin =
                    std::fabs(sx - shape.left) < 1e-2f || std::fabs(sx - (shape.right - 1)) < 1e-2f ||
                    std::fabs(sy - shape.top) < 1e-2f || std::fabs(sy - (shape.bottom - 1)) < 1e-2f;
                if (!margin) {
                    EXPECT_EQ(k.contains(IntPoint{x, y}), inside) << i << " " << x << "," << y;
                }
            }
    }
}

TEST(MotionTrailFilter, OutputRectFollowsTheTrail) {
    const MotionTrailFilter filter;
    const Rect w(0, 0, 300, 400);
    const Rect shape(100, 100, 141, 121);
    // Taper 0, length 0: the shape grown by the blur's reach and the margin.
    EXPECT_EQ(filter.outputRectForInput(shape, w, 1.0, trail("0|0 1179869540|0.5|0", 0, 50)),
              shape.inflated(80));
    // A trail of 100 pixels to the right reaches 100 pixels further right, no further up.
    const Rect right = filter.outputRectForInput(shape, w, 1.0, trail("0|20 1179869540|0.5|0", 0, 0));
    // The copies move only to the right, so left and top keep the plain growth of 80.
    EXPECT_EQ(right.left, shape.left - 80);
    EXPECT_EQ(right.top, shape.top - 80);
    // Copies are 5.5 pixels apart and stop before the end, so the last one lies more than 94 but
    // less than 100 pixels along.
    EXPECT_GE(right.right, shape.right + 80 + 94);
    EXPECT_LE(right.right, shape.right + 80 + 100);
    // At half the scale the same adaptive trail is half as long in render pixels.
    const Rect half =
        filter.outputRectForInput(Rect(50, 50, 71, 61), w, 2.0, trail("0|20 1179869540|0.5|0", 0, 0));
    // The 100 image pixels become 50 render pixels at scale 2, and the last copy lies at least 44
    // along. The growth of 80 is not halved.
    EXPECT_LE(half.right, 71 + 80 + 50);
    EXPECT_GE(half.right, 71 + 80 + 44);
}

TEST(MotionTrailSettings, OpacityScaleAndFade) {
    const Rect w(0, 0, 300, 400);
    // The scales fit 32768 × (0.1 + 0.018 × opacity), cut to a whole number and held at 32768 from
    // 50 on: 35 gives 0.73 × 32768 = 23920. Above 50 only the fade still changes; at 50 it returns
    // t unchanged.
    const struct {
        int opacity;
        std::uint32_t scale;
        bool identity;
        double halfway; // the fade at t = 0.5
    } cases[] = {
        {0, 3276, false, 0.918}, {1, 3866, false, 0.91},     {35, 23920, false, 0.658},
        {50, 32768, true, 0.5},  {100, 32768, false, 0.082},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opacity);
        ParameterMap map = test::ownDefaults<MotionTrailFilter>();
        map.insert(MotionTrailFilter::kOpacity, c.opacity);
        const MotionTrailSettings s = MotionTrailSettings::read(map, w, 1.0, Rect(0, 0, 40, 20), 100.0f);
        EXPECT_EQ(s.opacityScale, c.scale);
        EXPECT_EQ(s.fade.identity, c.identity);
        EXPECT_NEAR(s.fade.apply(0.5f), c.halfway, 0.005);
        // 5.5 over half the shortest of width 40, height 20 and length 100.
        EXPECT_EQ(s.fadeExponent, 5.5 / 10.0);
        EXPECT_EQ(s.weightAt(0.0f), 1.0);
        EXPECT_EQ(s.weightAt(1.0f), 0.0);
        // The weight is 1 minus the fade raised to the exponent. At opacity 50 the fade is 0.5,
        // and 1 - 0.5^0.55 is about 0.32.
        EXPECT_NEAR(s.weightAt(0.5f), 1.0 - std::pow(c.halfway, 0.55), 0.005);
    }
    // A smaller shape has the larger exponent, and its copies keep more of their weight.
    {
        ParameterMap map = test::ownDefaults<MotionTrailFilter>();
        const MotionTrailSettings small = MotionTrailSettings::read(map, w, 1.0, Rect(0, 0, 8, 8), 100.0f);
        const MotionTrailSettings large = MotionTrailSettings::read(map, w, 1.0, Rect(0, 0, 80, 80), 100.0f);
        EXPECT_EQ(small.fadeExponent, 5.5 / 4.0);
        EXPECT_EQ(large.fadeExponent, 5.5 / 40.0);
        // With the default fade of about 0.658 at the middle, exponent 1.375 leaves a weight of
        // about 0.44 and exponent 0.1375 only about 0.06.
        EXPECT_GT(small.weightAt(0.5f), large.weightAt(0.5f));
    }
    // No length: the first copy alone has full weight, and the exponent is infinite.
    ParameterMap map = test::ownDefaults<MotionTrailFilter>();
    const MotionTrailSettings s = MotionTrailSettings::read(map, w, 1.0, Rect(0, 0, 40, 20), 0.0f);
    // The length is the shortest of the three measures here, so 5.5 is divided by zero. A fade
    // below 1 raised to infinity is 0, which makes the weight 1.
    EXPECT_TRUE(std::isinf(s.fadeExponent));
    EXPECT_EQ(s.weightAt(0.0f), 1.0);
    EXPECT_EQ(s.weightAt(0.3f), 1.0);
    // The stored default of 50 is a percentage and is read as a fraction.
    EXPECT_EQ(s.maskSelection, 0.5f);
}

} // namespace
