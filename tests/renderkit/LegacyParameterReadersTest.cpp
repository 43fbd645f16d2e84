/*
 * Feeds parameter maps keyed by four-character codes to the legacy readers and checks the records
 * they fill. Each reader writes into a record passed by the caller, and several tests fill that
 * record with other values first, to show that a missing key resets a field instead of leaving the
 * old value. Out-of-range numbers are clamped in some records and passed through in others, so the
 * expected values below document which fields do what.
 */
#include "renderkit/values/LegacyParameterReaders.h"

#include "filter/values/BevelCurve.h"
#include "filter/values/ColorGradient.h"
#include "filter/values/FourCC.h"
#include "renderkit/values/DistanceDirectionValue.h"
#include "renderkit/values/LayerFillValue.h"
#include "renderkit/reflection/ReflectionMapValue.h"

#include <gtest/gtest.h>

using namespace lustrane;

namespace {
// Lets ScaledValue write its own text, so the readers get the form in which mode and value are
// stored together.
QString scaled(double v, std::int32_t mode) {
    return ScaledValue(mode, v).toString();
}
} // namespace

TEST(LegacyReadersTest, GradientSmoothnessIsFixedPoint) {
    ColorGradientRecord r;
    ParameterMap map;
    map.insert(fourCC("GRsm"), 0.3);
    readGradientValue(map, r);
    // 0.3 × 65536 = 19660.8, rounded to the nearest integer rather than cut to 19660.
    EXPECT_EQ(19661, r.smoothness);
    EXPECT_EQ(0u, r.colorStopCount);
    // The same record is read again: without the key, smoothness drops to 0 and does not stay at
    // 19661.
    readGradientValue(ParameterMap(), r);
    EXPECT_EQ(0, r.smoothness);
}

TEST(LegacyReadersTest, LayerFillModeAndFirstColour) {
    struct Case {
        QVariant mode;
        std::int32_t expected;
    } cases[] = {{7, LayerFillValue::kMode0},
                 {LayerFillValue::kMode2, LayerFillValue::kMode2},
                 {LayerFillValue::kMode1, LayerFillValue::kMode1},
                 {QVariant(), LayerFillValue::kMode0}};
    for (const Case& c : cases) {
        ParameterMap map;
        if (c.mode.isValid())
            map.insert(fourCC("Fl  "), c.mode);
        map.insert(fourCC("FlCl"), QStringLiteral("RGB: 1 2 3 "));
        LayerFillValue v;
        // Cleared first, so the 1 expected afterwards must come from the reader.
        v.hasSecondColor = 0;
        readLayerFillValue(map, v);
        EXPECT_EQ(c.expected, v.fillMode);
        EXPECT_EQ(VTColor::fromRgb(1, 2, 3), v.firstColor);
        EXPECT_EQ(VTColor(), v.secondColor);
        EXPECT_EQ(1, v.hasSecondColor);
    }
    LayerFillValue grey;
    ParameterMap notAColour;
    // Text that does not parse as a colour leaves the default colour.
    notAColour.insert(fourCC("FlCl"), QStringLiteral("red"));
    readLayerFillValue(notAColour, grey);
    EXPECT_EQ(VTColor(), grey.firstColor);
}

TEST(LegacyReadersTest, DistanceAndMotionTrailClamps) {
    struct Case {
        QString distance;
        // Adaptive distances stop at 100 and fixed ones at 0 and 5000. A bare number without a
        // mode is not taken as a distance: "20" gives the same adaptive 50 as no text.
        ScaledValue expected;
    } cases[] = {{scaled(150, ScaledValue::kAdaptive), {ScaledValue::kAdaptive, 100}},
                 {scaled(6000, ScaledValue::kFixed), {ScaledValue::kFixed, 5000}},
                 {scaled(-3, ScaledValue::kFixed), {ScaledValue::kFixed, 0}},
                 {QStringLiteral("20"), {ScaledValue::kAdaptive, 50}},
                 {QString(), {ScaledValue::kAdaptive, 50}}};
    for (const Case& c : cases) {
        ParameterMap map;
        map.insert(fourCC("EXdk"), c.distance);
        map.insert(fourCC("EXdr"), 400.0);
        DistanceDirectionValue d;
        readDistanceDirectionValue(map, d);
        // Directions are clamped, not wrapped: 400 becomes 360 rather than 40, and -10 below
        // becomes 0 rather than 350.
        EXPECT_EQ(360.0, d.direction);
        EXPECT_EQ(c.expected, d.distance) << c.distance.toStdString();

        ParameterMap trail;
        trail.insert(fourCC("MTds"), c.distance);
        trail.insert(fourCC("MTdr"), -10.0);
        trail.insert(fourCC("MTmo"), 3.0);
        trail.insert(fourCC("MTmc"), -5.0);
        MotionTrailValue m;
        readMotionTrailValue(trail, m);
        EXPECT_EQ(0.0, m.direction);
        EXPECT_EQ(c.expected, m.distance);
        // 3 and -5 lie outside the range and stop at 2 and -2; with the keys missing both are 0.
        EXPECT_EQ(2.0, m.third);
        EXPECT_EQ(-2.0, m.fourth);
    }
    MotionTrailValue m;
    readMotionTrailValue(ParameterMap(), m);
    EXPECT_EQ(0.0, m.third);
    EXPECT_EQ(0.0, m.fourth);
}

TEST(LegacyReadersTest, BevelRecordWithOnlyPointsActsAsTheDefaultProfile) {
    BevelCurveRecord written;
    written.count = 2;
    written.points[0] = {0.0f, 0.0f, false};
    written.points[1] = {1.0f, 1.0f, false};
    written.curveKind = fourCC("bcT1");
    written.builtInProfile = 5;
    ParameterMap map;
    map.insert(fourCC("BEcc"), written.toString());
    BevelCurveRecord r;
    // Neither these 9s nor the kind and profile set in the written record survive: this key
    // supplies the points, and the reader sets both fields to 0.
    r.curveKind = 9;
    r.builtInProfile = 9;
    readBevelValue(map, r);
    EXPECT_EQ(2, r.count);
    EXPECT_EQ(0, r.curveKind);
    EXPECT_EQ(0, r.builtInProfile);
}

TEST(LegacyReadersTest, ReflectionMapKeysOfEachEffect) {
    // The order matches the reader's arguments: mode, file name, strength, blur, factory flag. The
    // keys are parameters because effects store the same five values under different codes.
    const std::int32_t k[5] = {fourCC("RIru"), fourCC("RIrf"), fourCC("RIrs"), fourCC("RIrb"), fourCC("RIfr")};
    struct Case {
        const char* file;
        // The display name drops the extension unless nothing would be left, so ".jpg" stays
        // whole.
        const char* display;
    } cases[] = {{"Sky.jpg", "Sky"}, {".jpg", ".jpg"}, {"Sky", "Sky"}, {"", ""}};
    for (const Case& c : cases) {
        ParameterMap map;
        map.insert(k[0], 2);
        map.insert(k[1], QString::fromLatin1(c.file));
        map.insert(k[2], 150.0);
        map.insert(k[3], -4.0);
        map.insert(k[4], true);
        ReflectionMapValue v;
        readReflectionMapKeys(map, k[0], k[1], k[2], k[3], k[4], v);
        EXPECT_EQ(ReflectionMapValue::kModeFromFile, v.mode);
        EXPECT_EQ(QString::fromLatin1(c.file), v.fileName);
        EXPECT_EQ(QString::fromLatin1(c.display), v.displayName);
        // Strength and blur pass through unclamped, 150 and -4 included.
        EXPECT_EQ(150.0, v.strength);
        EXPECT_EQ(-4.0, v.blur);
        EXPECT_TRUE(v.factory);
    }
    ReflectionMapValue none;
    // Set to another mode first, to show that an empty map resets it.
    none.mode = 1;
    readReflectionMapKeys(ParameterMap(), k[0], k[1], k[2], k[3], k[4], none);
    EXPECT_EQ(ReflectionMapValue::kModeNone, none.mode);
    EXPECT_FALSE(none.factory);
}
