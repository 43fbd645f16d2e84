/*
 * Drives the on-canvas control that edits a trail by a middle and an end handle, and checks that
 * its value, its handles and the rendered path agree. TrailScene wires one control to a fake
 * filter window, and text pushed through it becomes the control's value, which places the handles.
 * Gestures go the other way: handle, dial or slider to value, then to reported text. ProtocolLog
 * records that outward traffic as a string, V for a reported value and U for an undo step, so the
 * tests can compare order as well as count.
 */
#include "InPreviewTestSupport.h"

#include "effects/frame/CompoundValueText.h"
#include "effects/motiontrail/MotionTrailFilter.h"
#include "effects/motiontrail/MotionTrailPath.h"
#include "filter/ParameterRegistry.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/controls/RotationControl.h"
#include "ui/inpreview/InPreviewGrabPoint.h"
#include "ui/inpreview/MotionTrailInPreviewControl.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace lustrane {
namespace {

using test::expectNear;
using test::ProtocolLog;

const int kTrailKey = MotionTrailFilter::kInPreview;
// A trail's text reads direction|length mode|along|across. The last two place the middle handle as
// fractions of the trail's length, so "0|10 " plus the fixed mode and "|0.5|0.5" puts it 5 pixels
// along and 5 pixels below the line.
const QString kTrailFixed = QString::number(ScaledValue::kFixed);
const QString kTrailAdaptive = QString::number(ScaledValue::kAdaptive);

// 1000 x 800 without a selection rectangle: the trail begins at (499.5, 399.5).
struct TrailScene {
    // The window takes pointers from the host, so the host member has to be declared first.
    TrailScene() : host(1000, 800), window(host.adapter.get(), host.general) {
        control = new MotionTrailInPreviewControl(&window, kTrailKey);
        control->attach(host.context());
        control->setParent(&page);
        window.preview->addItem(control);
        // Handle visibility follows the filter mode, so the effect's own mode is announced once
        // the control is attached and in the scene.
        emit window.FilterModeChanged(MotionTrailFilter::kCode);
    }
    // Deleted in the destructor body, while page, window and host still exist. Deleting a QObject
    // also takes it out of its parent's child list, so page does not delete it a second time.
    ~TrailScene() { delete control; }
    void push(const QString& text) { control->SetValueWithKey(kTrailKey, text); }
    InPreviewGrabPoint* middle() const {
        return control->grabPoint(MotionTrailInPreviewControl::MiddleHandle);
    }
    InPreviewGrabPoint* end() const { return control->grabPoint(MotionTrailInPreviewControl::EndHandle); }
    test::ControlsHost host;
    test::FakeFilterWindow window;
    QWidget page;
    MotionTrailInPreviewControl* control = nullptr;
};

// The image's diagonal is 1280.62 pixels, so the default trail, 20 percent at 60 degrees, is
// 256.12 long and ends 128.06 right of the start and 221.81 above it. An along value of 2 puts the
// middle handle beyond the end, which a drag would not allow. Unreadable text falls back to
// direction 0 and half the diagonal, 640.31, not to the registered default.
TEST(MotionTrailInPreviewControlTest, PushedValuesPlaceTheHandlesUnclamped) {
    TrailScene s;
    ProtocolLog log(s.control);
    struct Case {
        QString text;
        QPointF middle, end;
    } cases[] = {
        {parameterDefault(kTrailKey).toString(), {563.53, 288.59}, {627.56, 177.69}},
        {"90|50 " + kTrailFixed + "|0.5|0", {499.5, 374.5}, {499.5, 349.5}},
        {"90|50 " + kTrailFixed + "|2|0", {499.5, 299.5}, {499.5, 349.5}},
        {"0|10 " + kTrailFixed + "|0.5|0.5", {504.5, 404.5}, {509.5, 399.5}},
        {"no fields", {499.5 + 320.16, 399.5}, {499.5 + 640.31, 399.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        s.push(c.text);
        expectNear(c.middle, s.middle()->point(), 0.01);
        expectNear(c.end, s.end()->point(), 0.01);
    }
    // Only "no fields" counts as unreadable; the other texts parse, and no push reports a value or
    // an undo step.
    EXPECT_EQ(1, log.unreadable.size());
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_EQ(s.window.preview, s.end()->scene());
}

// The first case releases the end at (499.5, 299.5), which snaps to (500, 300). Seen from the
// start that is 0.5 right and 99.5 up, hence length 99.5013 and direction 89.7121, written as 89
// in the text. For the middle handle, x = 800 would be 300.5 / 100 = 3.005 along and is held at
// 1.2, while across is held between -0.6 and 0.6. The end's length stops at 100 percent or 5000
// pixels, depending on the mode.
TEST(MotionTrailInPreviewControlTest, HandlesSnapToWholePixelsAndStopAtTheLimits) {
    TrailScene s;
    struct Case {
        QString start;
        int id;
        QPointF to;
        double direction, length, along, across;
        QString text;
    } cases[] = {
        {"60|20 " + kTrailFixed + "|0.5|0",
         2,
         {499.5, 299.5},
         89.7121,
         99.5013,
         0.5,
         0,
         "89|99.5013 " + kTrailFixed + "|0.5|0"},
        {"0|100 " + kTrailFixed + "|0.5|0", 1, {800, 400}, 0, 100, 1.2, 0.005, ""},
        {"0|100 " + kTrailFixed + "|0.5|0", 1, {550, -400}, 0, 100, 0.505, -0.6, ""},
        {"0|100 " + kTrailFixed + "|0.5|0", 1, {550, 4000}, 0, 100, 0.505, 0.6, ""},
        {"0|20 " + kTrailAdaptive + "|0.5|0", 2, {99999, 399}, 0, 100, 0.5, 0, ""},
        {"0|20 " + kTrailFixed + "|0.5|0", 2, {99999, 399}, 0, 5000, 0.5, 0, ""},
        // A trail of no length keeps its bend.
        {"0|0 " + kTrailFixed + "|0.3|0.1", 1, {600, 100}, 0, 0, 0.3, 0.1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        s.push(c.start);
        // Created after the push, so the log covers the release alone.
        ProtocolLog log(s.control);
        s.control->GrabPointReleased(c.id, c.to);
        EXPECT_EQ(QStringLiteral("VU"), log.sequence());
        const MotionTrailValue& v = s.control->value();
        EXPECT_NEAR(c.direction, v.direction, 1e-3);
        EXPECT_NEAR(c.length, v.distance.value, 1e-3);
        EXPECT_NEAR(c.along, v.third, 1e-3);
        EXPECT_NEAR(c.across, v.fourth, 1e-3);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(c.text, log.last.toString());
        }
        const TrailPoints p = s.control->points();
        // The handles stand where the limited value puts them, not where the pointer let go.
        EXPECT_EQ(p.middle, s.middle()->point());
        EXPECT_EQ(p.end, s.end()->point());
        // With a length of 0 the fractions would need a division by zero; this catches an infinity
        // or NaN.
        EXPECT_TRUE(std::isfinite(v.third) && std::isfinite(v.fourth));
    }
}

TEST(MotionTrailInPreviewControlTest, DialSliderAndScalingMode) {
    TrailScene s;
    s.push("60|20 " + kTrailAdaptive + "|0.5|0");
    ProtocolLog log(s.control);
    // 400 is held at the limit of 360, not wrapped to 40.
    s.control->OnRotationChanged(0, 400.0);
    EXPECT_EQ(360, s.control->value().direction);
    EXPECT_EQ(QStringLiteral("V"), log.sequence());
    log.clear();
    const QPointF end = s.end()->point();
    emit s.window.ScalingModeChanged(ScaledValue::kFixed);
    EXPECT_EQ(QStringLiteral("V"), log.sequence()) << "a switch adds no undo step";
    EXPECT_EQ(ScaledValue::kFixed, s.control->value().distance.mode);
    // 20 percent of the 1280.62 diagonal is 256.12 pixels, so the number changes while the end
    // handle stays in place.
    EXPECT_NEAR(256.12, s.control->value().distance.value, 0.01);
    expectNear(end, s.end()->point(), 0.01);
    log.clear();
    // The slider's reset gives the registered default's length in the mode showing.
    QMetaObject::invokeMethod(s.control->lengthSlider(), "setToDefault");
    EXPECT_NEAR(256.12, s.control->value().distance.value, 0.01);
    EXPECT_EQ(ScaledValue::kFixed, s.control->value().distance.mode);
}

// Zoom must affect only how exactly the pointer can aim, not the protocol or the geometry.
TEST(MotionTrailInPreviewControlTest, ADragEndsInOneUndoStepAndTheRenderFollowsTheHandles) {
    for (double zoom : {0.5, 2.0}) {
        SCOPED_TRACE(zoom);
        TrailScene s;
        s.window.setZoom(zoom);
        s.push(parameterDefault(kTrailKey).toString());
        ProtocolLog log(s.control);
        const QPointF from = s.end()->point();
        s.window.mouse(QEvent::MouseButtonPress, from);
        // Four equal steps, from (-10, 7.5) to (-40, 30); the release then repeats the last
        // position.
        for (int i = 1; i <= 4; ++i)
            s.window.mouse(QEvent::MouseMove, from + QPointF(-40, 30) * i / 4.0, Qt::NoButton);
        s.window.mouse(QEvent::MouseButtonRelease, from + QPointF(-40, 30), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(QStringLiteral("VVVVVU"), log.sequence());
        // One view pixel spans 1 / zoom image pixels and the handle snaps as well, so the
        // tolerance is 3.5 pixels at zoom 0.5 and 1.25 at zoom 2.
        expectNear(from + QPointF(-40, 30), s.end()->point(), 1.5 / zoom + 0.5);
        const QPointF m = s.middle()->point();
        s.window.mouse(QEvent::MouseButtonPress, m);
        s.window.mouse(QEvent::MouseMove, m + QPointF(30, 30), Qt::NoButton);
        s.window.mouse(QEvent::MouseButtonRelease, m + QPointF(30, 30), Qt::LeftButton, Qt::NoButton);

        MotionTrailFilter filter;
        filter.defineParameters();
        ParameterMap map;
        // Starts from the defaults of the whole effect, then replaces the trail with the text last
        // reported, so the path is built from what a host would have received.
        for (std::int32_t key : parameterKeysOfEffect(MotionTrailFilter::kCode))
            map.insert(key, parameterDefault(key));
        map.insert(kTrailKey, log.last.toString());
        const Rect image(0, 0, 1000, 800);
        const MotionTrailPath path = buildMotionTrailPath(map, image, image, 1.0);
        // The text drops the direction's fraction: within a degree of the trail's length.
        const QPointF reach = s.end()->point() - QPointF(499.5, 399.5);
        // One degree is 0.01745 radians, so at a reach of 200 pixels a lost fraction moves the end
        // by up to about 3.5 pixels.
        const double slack = std::hypot(reach.x(), reach.y()) * 0.0175 + 0.01;
        expectNear(s.end()->point(), QPointF(path.end().x, path.end().y), slack);
        expectNear(s.middle()->point(), QPointF(path.bend().x, path.bend().y), slack);
        EXPECT_EQ(QPointF(499.5, 399.5), QPointF(path.start().x, path.start().y));
    }
}

TEST(MotionTrailInPreviewControlTest, AHugePushedLengthStillPaints) {
    TrailScene s;
    // A push is not limited to the 5000 pixels of a drag, so a length this large reaches the
    // painting code.
    s.push("30|1e300 " + kTrailFixed + "|0.5|0.2");
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Nothing is compared afterwards: the check is that painting with such coordinates returns.
    s.control->paint(&painter, nullptr, nullptr);
    emit s.window.FilterModeChanged(fourCC("lusT"));
    EXPECT_FALSE(s.end()->isVisible());
    emit s.window.FilterModeChanged(MotionTrailFilter::kCode);
    EXPECT_TRUE(s.end()->isVisible());
    EXPECT_TRUE(s.middle()->isVisible());
}

} // namespace
} // namespace lustrane
