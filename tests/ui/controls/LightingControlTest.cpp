/*
 * Tests the lighting control and its shaded ball, from a point picked on the ball to the text that
 * is reported. One test asks a bare ball for the light at given points. The others give a control
 * a text holding direction, inclination, brightness, highlight size and colour, or use its
 * starting state, and check what the value, boxes, sliders and ball then show. A ProtocolLog
 * attached to the control records V for a value change and U for an undo step, so the tests can
 * demand silence on a push and a single U at the end of a gesture.
 */
#include "ControlsTestSupport.h"

#include "ui/controls/ColorControl.h"
#include "ui/controls/LightingControl.h"
#include "ui/controls/SliderControl.h"
#include "ui/controls/widgets/SliderEditBox.h"

#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

namespace lustrane {
namespace {

using test::ProtocolLog;

constexpr int kLightingKey = 6161;

// Direction runs counter-clockwise from the right, so the top of the ball is 90 and the bottom
// 270. The minimum only raises an inclination: 53.78 stays under a minimum of 30 but becomes 55
// under 55. A point outside the ball, such as x = -20, gives the minimum itself. Half a pixel
// below the centre line at the right edge turns the direction just under 360, to about 359, not to
// a negative angle.
TEST(LightingControlTest, BallPointsGiveDirectionAndLimitedInclination) {
    test::ensureControlsApplication();
    struct Case {
        QPointF p;
        double minimum;
        double direction, inclination;
    } cases[] = {
        {{29, 29}, 0, 0, 90},      {{29, 0}, 0, 90, 8.98},       {{29, 58}, 0, 270, 8.98},
        {{0, 29}, 0, 180, 8.98},   {{58, 29}, 0, 0, 8.98},       {{40, 18}, 0, 45, 53.78},
        {{40, 18}, 30, 45, 53.78}, {{40, 18}, 55, 45, 55},       {{-20, 29}, 0, 180, 0},
        {{-20, 29}, 12, 180, 12},  {{58, 29.5}, 0, 359.0, 8.94},
    };
    for (const Case& c : cases) {
        LightingBall ball;
        ball.setInclinationRange(c.minimum, 90);
        double direction = -1, inclination = -1;
        ball.lightAt(c.p, direction, inclination);
        SCOPED_TRACE(testing::Message() << c.p.x() << "," << c.p.y() << " min " << c.minimum);
        EXPECT_NEAR(c.direction, direction, 1.0);
        EXPECT_NEAR(c.inclination, inclination, 0.01);
    }
}

// With a minimum of 15, an inclination of -20 shows as 15, and a brightness of 150 shows as 100. A
// text that cannot be read gives direction 0 and brightness 0 and is reported once.
TEST(LightingControlTest, PushesShowTheValueSilentlyAndBadTextsFallBackAndAreReported) {
    test::ControlsHost host;
    struct Case {
        QString text;
        double direction, inclinationShown, brightness;
        bool unreadable;
    } cases[] = {
        {"120.000000 30.000000 70.000000 40.000000 RGB: 255 0 0 ", 120, 30, 70, false},
        {"10 -20 150 40 RGB: 1 2 3 ", 10, 15, 100, false},
        {"north 30 70 40 RGB: 255 0 0 ", 0, 15, 0, true},
        {"", 0, 15, 0, true},
    };
    for (const Case& c : cases) {
        LightingControl control(kLightingKey, true, 15.0);
        ProtocolLog log(&control);
        control.SetValueWithKey(kLightingKey, c.text);
        // A push under a foreign key must be ignored; if it were taken, the direction would become
        // 1.
        control.SetValueWithKey(kLightingKey + 1, QStringLiteral("1 2 3 4 RGB: 0 0 0 "));
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(log.events.isEmpty());
        EXPECT_EQ(c.unreadable ? 1 : 0, log.unreadable.size());
        EXPECT_DOUBLE_EQ(c.direction, control.value().direction);
        EXPECT_DOUBLE_EQ(c.inclinationShown, control.inclinationBox()->doubleValue());
        EXPECT_DOUBLE_EQ(c.inclinationShown, control.ball()->value().inclination);
        EXPECT_DOUBLE_EQ(c.brightness, control.brightnessSlider()->editBox()->text().toDouble());
    }
}

TEST(LightingControlTest, AnOutOfRangeInclinationStaysUntilTheUserEdits) {
    test::ControlsHost host;
    LightingControl control(kLightingKey, false, 15.0);
    ProtocolLog log(&control);
    control.SetValueWithKey(kLightingKey, QStringLiteral("10 -20 50 40 RGB: 10 20 30 "));
    // The stored value keeps -20 although the box can show no less than 15.
    EXPECT_DOUBLE_EQ(-20, control.value().inclination);
    // A slider edit writes the whole value: the inclination as shown, the colour that came in
    // although the colour control is hidden.
    control.highlightSizeChanged(0, 60.0);
    EXPECT_EQ(QStringLiteral("10.000000 15.000000 50.000000 60.000000 RGB: 10 20 30 "), log.last.toString());
    EXPECT_EQ(QStringLiteral("V"), log.sequence());
    // The control itself is never shown, so visibility is asked relative to it; a plain isVisible
    // would be false in any case.
    EXPECT_FALSE(control.colorControl()->isVisibleTo(&control));
}

TEST(LightingControlTest, GesturesReportTheTextAndOneUndoStepEach) {
    test::ControlsHost host;
    QWidget window;
    auto* control = new LightingControl(kLightingKey, true, 0.0);
    control->setParent(&window);
    window.resize(300, 220);
    control->resize(300, 220);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    control->SetValueWithKey(kLightingKey, QStringLiteral("135 45 80 50 RGB: 255 255 255 "));
    ProtocolLog log(control);

    test::drag(control->ball(), QPoint(29, 29), QPoint(40, 18));
    EXPECT_EQ(QStringLiteral("VVVVVU"), log.sequence());
    EXPECT_NEAR(45, control->value().direction, 1.0);
    EXPECT_NEAR(control->value().direction, control->directionBox()->doubleValue(), 0.0);
    log.clear();

    // The centre has direction 0, and the key step below starts from that.
    test::click(control->ball(), QPoint(29, 29));
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    log.clear();

    SliderEditBox* box = control->directionBox();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    // One step up from the 0 left by the click on the centre.
    EXPECT_DOUBLE_EQ(1.0, control->value().direction);
    log.clear();

    auto* slider = control->brightnessSlider()->slider();
    test::drag(slider, QPoint(slider->width() / 4, slider->height() / 2),
               QPoint(slider->width() * 3 / 4, slider->height() / 2));
    // The number of value changes is left open here; only the single, final undo step is fixed.
    ASSERT_GE(log.events.size(), 2);
    EXPECT_EQ(1, log.events.count(QStringLiteral("U")));
    EXPECT_EQ(QStringLiteral("U"), log.events.last());
}

TEST(LightingControlTest, TheBallIsShadedOncePerValueAndGreyWhenDisabled) {
    test::ControlsHost host;
    LightingControl control(kLightingKey, true, 0.0);
    control.resize(300, 220);
    LightingBall* ball = control.ball();

    // Before any value: light from the right at the horizon, no highlight.
    const QImage first = ball->picture();
    EXPECT_EQ(QSize(59, 59), first.size());
    EXPECT_EQ(0, qRed(first.pixel(10, 29)));
    // With the light at the horizon the shade grows with the distance from the centre: pixel 49 is
    // 20 right of 29, and 142 * 20 / 29.5 rounds to 96.
    EXPECT_NEAR(std::lround(142.0 * 20 / 29.5), qRed(first.pixel(49, 29)), 1);

    // Taken after the first picture, so that building it is not counted below.
    const int before = ball->rebuildCount();
    control.SetValueWithKey(kLightingKey, QStringLiteral("135 45 80 50 RGB: 255 255 255 "));
    for (int i = 0; i < 3; ++i)
        control.grab();
    EXPECT_EQ(before + 1, ball->rebuildCount()) << "paints reuse the shaded ball";
    const QImage lit = ball->picture();
    EXPECT_GT(qRed(lit.pixel(18, 18)), qRed(lit.pixel(40, 40)) + 60) << "the light comes from the upper left";

    control.setEnabled(false);
    const QImage grey = ball->picture();
    // Disabling costs one more rebuild, and the picture call for the lit ball cost none.
    EXPECT_EQ(before + 2, ball->rebuildCount());
    EXPECT_EQ(qRgba(182, 182, 182, 255), grey.pixel(29, 29));
    EXPECT_EQ(qRgba(182, 182, 182, 255), grey.pixel(18, 18));
    // Outside the disc the picture is transparent, and the rim pixel is partly covered, which
    // keeps the edge smooth.
    EXPECT_EQ(0, qAlpha(grey.pixel(0, 0)));
    const int rim = qAlpha(grey.pixel(29, 0));
    EXPECT_GT(rim, 0);
    EXPECT_LT(rim, 255);
}

} // namespace
} // namespace lustrane
