/*
 * Exercises the two on-canvas handles of the star, one for the centre and one for a tip, along
 * with its dial and radius slider. The placement is a single text, direction|distance
 * mode|angle|radius mode, which is pushed in under one key and changed by each edit; the handles
 * are then placed from the clamped value. A mouse drag must give one undo step at different zooms,
 * while dial, slider and scaling mode changes only report values. The last test hands the edited
 * text to StarShape and checks that the star lies under the handles.
 */
#include "InPreviewTestSupport.h"

#include "effects/star/StarFilter.h"
#include "effects/star/StarShape.h"
#include "filter/ParameterRegistry.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/controls/RotationControl.h"
#include "ui/inpreview/InPreviewGrabPoint.h"
#include "ui/inpreview/StarInPreviewControl.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lustrane {
namespace {

using test::ProtocolLog;

const int kStarKey = StarFilter::kPlacement;
// Scaling modes as they appear after a size in the text: fixed sizes are pixels, adaptive ones are
// percent of the image diagonal.
const QString kStarFixed = QString::number(ScaledValue::kFixed);
const QString kStarAdaptive = QString::number(ScaledValue::kAdaptive);

// 600 x 800: a diagonal of 1000 pixels, centre (299.5, 399.5).
struct StarScene {
    // With a diagonal of 1000 pixels, 1 % equals 10 pixels, which the expected numbers below rely
    // on.
    StarScene() : host(600, 800), window(host.adapter.get(), host.general) {
        control = new StarInPreviewControl(&window, kStarKey);
        control->attach(host.context());
        control->setParent(&page);
        window.preview->addItem(control);
        emit window.FilterModeChanged(StarFilter::kCode);
    }
    // Deletes the control while page still exists, so page does not delete it a second time as its
    // child.
    ~StarScene() { delete control; }
    void push(const QString& text) { control->SetValueWithKey(kStarKey, text); }
    test::ControlsHost host;
    test::FakeFilterWindow window;
    QWidget page;
    StarInPreviewControl* control = nullptr;
};

TEST(StarInPreviewControlTest, DefaultPlacementAndPushedValues) {
    StarScene s;
    ProtocolLog log(s.control);
    s.push(parameterDefault(kStarKey).toString());
    const QPointF o(299.5, 399.5);
    EXPECT_EQ(o, s.control->centerGrabPoint()->point());
    const QPointF e = s.control->orientationGrabPoint()->point() - o;
    EXPECT_NEAR(210, std::hypot(e.x(), e.y()), 1e-3) << "21 % of the diagonal";
    // The y axis of the image points down, so it is negated to count angles anticlockwise;
    // 57.29577951 is 180 / pi.
    EXPECT_NEAR(18, std::atan2(-e.y(), e.x()) * 57.29577951, 1e-4);
    EXPECT_EQ(18, s.control->rotationControl()->value());
    EXPECT_EQ(ScaledValue(ScaledValue::kAdaptive, 21), s.control->radiusSlider()->scaledValue());
    // Text without the expected fields is reported as unreadable and sets the radius to 20 %; the
    // 21 % pushed before is not kept.
    s.push(QStringLiteral("two|fields"));
    EXPECT_EQ(ScaledValue(ScaledValue::kAdaptive, 20), s.control->value().radius);
    EXPECT_EQ(1, log.unreadable.size());
    // A key that the control does not own is neither applied nor reported.
    s.control->SetValueWithKey(StarFilter::kSides, 9);
    EXPECT_EQ(ScaledValue(ScaledValue::kAdaptive, 20), s.control->value().radius);
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_EQ(QVector<int>{kStarKey}, s.control->GetKeys());
}

TEST(StarInPreviewControlTest, GrabPointsSetDirectionsAndClampedSizes) {
    StarScene s;
    const QPointF o(299.5, 399.5);
    // Moving the centre up by 100 gives direction 90 and distance 10 %, as 100 of 1000 pixels. The
    // expected tip values are offsets from (300, 400): (200, 400) lies 100 to the left, so 180
    // degrees and radius 100, and (300, 500) lies below, so 270 degrees.
    struct Case {
        QString start;
        int id;
        QPointF to;
        // Sizes are clamped by mode: the radius to at least 3 pixels or 1 %, the centre distance
        // to at most 5000 pixels or 100 %. A pushed direction of 400 comes back as 360.
        QString expected;
    } cases[] = {
        {"0|0 " + kStarAdaptive + "|18|21 " + kStarAdaptive, 0, o + QPointF(0, -100),
         "90|10 " + kStarAdaptive + "|18|21 " + kStarAdaptive},
        {"0|0 " + kStarFixed + "|18|50 " + kStarFixed, 1, QPointF(200, 400),
         "0|0 " + kStarFixed + "|180|100 " + kStarFixed},
        {"0|0 " + kStarFixed + "|18|50 " + kStarFixed, 1, QPointF(300, 500),
         "0|0 " + kStarFixed + "|270|100 " + kStarFixed},
        {"0|0 " + kStarFixed + "|18|50 " + kStarFixed, 1, QPointF(300, 400),
         "0|0 " + kStarFixed + "|0|3 " + kStarFixed},
        {"0|0 " + kStarAdaptive + "|18|50 " + kStarAdaptive, 1, QPointF(300, 400),
         "0|0 " + kStarAdaptive + "|0|1 " + kStarAdaptive},
        {"0|0 " + kStarFixed + "|18|50 " + kStarFixed, 0, o + QPointF(9000, 0),
         "0|5000 " + kStarFixed + "|18|50 " + kStarFixed},
        {"0|0 " + kStarAdaptive + "|18|50 " + kStarAdaptive, 0, o + QPointF(0, 9000),
         "270|100 " + kStarAdaptive + "|18|50 " + kStarAdaptive},
        {"400|0 " + kStarAdaptive + "|18|50 " + kStarAdaptive, 1, QPointF(300, 300),
         "360|0 " + kStarAdaptive + "|90|10 " + kStarAdaptive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        s.push(c.start);
        ProtocolLog log(s.control);
        // The release alone is a complete edit, even with no press before it: one value, then one
        // undo step.
        s.control->GrabPointReleased(c.id, c.to);
        EXPECT_EQ(c.expected, s.control->value().toString());
        EXPECT_EQ(QStringLiteral("VU"), log.sequence());
        // The handles show the clamped value, wherever the mouse went.
        EXPECT_EQ(s.control->starCentre(), s.control->centerGrabPoint()->point());
        EXPECT_EQ(s.control->orientationPoint(), s.control->orientationGrabPoint()->point());
    }
}

TEST(StarInPreviewControlTest, MouseDragsGiveOneUndoStepAtEveryZoom) {
    for (double zoom : {0.5, 2.0}) {
        SCOPED_TRACE(zoom);
        StarScene s;
        s.window.setZoom(zoom);
        // The tip starts 100 pixels to the right of the centre, at angle 0.
        s.push("0|0 " + kStarFixed + "|0|100 " + kStarFixed);
        ProtocolLog log(s.control);
        const QPointF e = s.control->orientationGrabPoint()->point();
        s.window.mouse(QEvent::MouseButtonPress, e);
        // Five moves and a release at the last position add up to six values.
        for (int i = 1; i <= 5; ++i)
            s.window.mouse(QEvent::MouseMove, e + QPointF(0, -10.0 * i), Qt::NoButton);
        s.window.mouse(QEvent::MouseButtonRelease, e + QPointF(0, -50), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(QStringLiteral("VVVVVVU"), log.sequence());
        // The mouse works in whole view pixels, each covering 1 / zoom image pixels, so the
        // tolerance grows as the zoom shrinks: 3 at zoom 0.5 and 0.75 at zoom 2. The expected
        // radius is about 111.8.
        EXPECT_NEAR(std::hypot(100, 50), s.control->value().radius.value, 1.5 / zoom);
        log.clear();

        // The line between the points moves the star: n moves, n + 1 values, one undo step.
        const QPointF c = s.control->centerGrabPoint()->point();
        // The press has to hit the line and miss both grab points, hence the middle, about 56
        // image pixels from either end.
        const QPointF mid = (c + s.control->orientationGrabPoint()->point()) / 2;
        s.window.mouse(QEvent::MouseButtonPress, mid);
        s.window.mouse(QEvent::MouseMove, mid + QPointF(20, 0), Qt::NoButton);
        s.window.mouse(QEvent::MouseMove, mid + QPointF(40, 0), Qt::NoButton);
        s.window.mouse(QEvent::MouseButtonRelease, mid + QPointF(40, 0), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(QStringLiteral("VVVU"), log.sequence());
        EXPECT_NEAR(40, s.control->value().centerDistance.value, 1.5 / zoom);
        // A move straight to the right has no vertical part, so the direction must stay at 0.
        EXPECT_NEAR(0, s.control->value().centerDirection, 1e-9);
    }
}

TEST(StarInPreviewControlTest, DialAndSliderEditWithoutUndoSteps) {
    StarScene s;
    s.push("0|0 " + kStarAdaptive + "|18|21 " + kStarAdaptive);
    ProtocolLog log(s.control);
    s.control->OnRotationChanged(0, 45.0);
    // OnDistanceChanged edits the radius here, not the centre distance. The 0 is raised to the
    // fixed minimum of 3 pixels, and the centre distance keeps its adaptive mode.
    s.control->OnDistanceChanged(0, QStringLiteral("0 ") + kStarFixed);
    EXPECT_EQ(QStringLiteral("VV"), log.sequence());
    EXPECT_EQ("0|0 " + kStarAdaptive + "|45|3 " + kStarFixed, log.last.toString());
    // The effect's scaling mode reaches the radius through the slider.
    s.push("0|0 " + kStarAdaptive + "|18|21 " + kStarAdaptive);
    log.clear();
    // The radius is converted, not just relabelled: 21 % of the 1000 pixel diagonal becomes 210
    // pixels. The centre distance is left adaptive.
    emit s.window.ScalingModeChanged(ScaledValue::kFixed);
    EXPECT_EQ(QStringLiteral("V"), log.sequence());
    EXPECT_EQ(ScaledValue::kFixed, s.control->value().radius.mode);
    EXPECT_NEAR(210, s.control->value().radius.value, 0.01);
    EXPECT_EQ(ScaledValue::kAdaptive, s.control->value().centerDistance.mode);
}

// The render's star sits where the handles show it: its centre on grab point 0 and a tip
// on grab point 1.
TEST(StarInPreviewControlTest, TheRenderedStarSitsOnTheHandles) {
    StarScene s;
    for (double zoom : {0.5, 3.0}) {
        SCOPED_TRACE(zoom);
        s.window.setZoom(zoom);
        // Both zooms share one scene, so this push puts the star back before each round.
        s.push("0|0 " + kStarFixed + "|0|100 " + kStarFixed);
        auto dragHandle = [&](InPreviewGrabPoint* p, QPointF to) {
            s.window.mouse(QEvent::MouseButtonPress, p->point());
            s.window.mouse(QEvent::MouseMove, to, Qt::NoButton);
            s.window.mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        };
        // The centre goes first because the tip follows it, keeping its angle and radius; the tip
        // is then dragged from its new place.
        dragHandle(s.control->centerGrabPoint(), {350, 300});
        dragHandle(s.control->orientationGrabPoint(), {420, 260});
        // Stops the test if the drag missed the handle, since an unmoved star would also agree
        // with its handles.
        ASSERT_NEAR(350, s.control->centerGrabPoint()->point().x(), 2 / zoom);
        StarFilter filter;
        filter.defineParameters();
        ParameterMap map;
        for (std::int32_t key : parameterKeysOfEffect(StarFilter::kCode))
            map.insert(key, parameterDefault(key));
        map.insert(kStarKey, s.control->value().toString());
        const Rect whole(0, 0, 600, 800);
        const StarShape shape(map, whole, whole, 1.0);
        const QPointF c = s.control->centerGrabPoint()->point();
        // The parameter text keeps six digits.
        EXPECT_NEAR(c.x(), shape.centreX(), 0.01);
        EXPECT_NEAR(c.y(), shape.centreY(), 0.01);
        const QPointF tip = s.control->orientationGrabPoint()->point();
        // Outputs that depthAt has to fill in; only its return value is tested.
        double depth = 0, radius = 0;
        // The tip lies about 80 pixels from the centre, from offsets of 70 and 40, so these points
        // are some 4 pixels short of it and 4 beyond it. That margin is larger than the shift from
        // rounding to whole pixels.
        const QPointF inside = c + (tip - c) * 0.95, outside = c + (tip - c) * 1.05;
        EXPECT_TRUE(shape.depthAt(std::int32_t(std::lround(inside.x())),
                                  std::int32_t(std::lround(inside.y())), depth, radius));
        EXPECT_FALSE(shape.depthAt(std::int32_t(std::lround(outside.x())),
                                   std::int32_t(std::lround(outside.y())), depth, radius));
    }
}

} // namespace
} // namespace lustrane
