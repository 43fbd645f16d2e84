/*
 * Drives the on-canvas shadow handles through direct calls and through real mouse events, then
 * compares the stored value, the handle positions and the rendered corners. Values go in as text
 * through SetValueWithKey and come back through value(); shadowCorners turns them into a
 * quadrilateral that the handles must match. A ProtocolLog records what the control emits, V for a
 * reported value and U for an undo step. The scene announces the shadow effect when it is built,
 * because the handles hide for another effect. Perspective and drop mode keep their corners in
 * separate fields, so edits in one must leave the other alone.
 */
#include "InPreviewTestSupport.h"

#include "effects/shadow/ShadowFilter.h"
#include "effects/shadow/ShadowSettings.h"
#include "filter/ParameterRegistry.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/controls/RotationControl.h"
#include "ui/inpreview/InPreviewGrabPoint.h"
#include "ui/inpreview/ShadowInPreviewControl.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>

namespace lustrane {
namespace {

using test::expectNear;
using test::ProtocolLog;

const int kShadowKey = ShadowFilter::kInPreview;

// Replaces the mask rectangle, so the shadow is laid out against 100 x 200 and not against the 400
// x 400 image.
class ShadowMaskAdapter : public StandaloneHostAdapter {
public:
    Rect currentMaskRect() const override { return Rect(0, 0, 100, 200); }
};

// Bounds (0, 0, 100, 200) inside a 400 x 400 image.
struct ShadowScene {
    // Members are built in declaration order and window takes host.adapter and host.general, so
    // host has to stay declared before window.
    ShadowScene() : host(400, 400, std::make_unique<ShadowMaskAdapter>()), window(host.adapter.get(), host.general) {
        control = new ShadowInPreviewControl(&window, kShadowKey);
        control->setParent(&page);
        window.preview->addItem(control);
        emit window.FilterModeChanged(ShadowFilter::kCode);
    }
    // The body runs before the members are destroyed, so the control goes while page, window and
    // host still exist, and page has no child left to delete.
    ~ShadowScene() { delete control; }
    void push(const ShadowValue& v) { control->SetValueWithKey(kShadowKey, v.toString()); }
    QPointF at(int id) const { return control->grabPoint(id)->point(); }
    test::ControlsHost host;
    test::FakeFilterWindow window;
    QWidget page;
    ShadowInPreviewControl* control = nullptr;
};

// A new value is a shadow folded down below the bounds: its top corners lie near y = 372 while its
// bottom corners stay on the lower edge of the bounds at y = 200. The two side handles compared
// here sit halfway between their corners.
TEST(ShadowInPreviewControlTest, FreshPerspectiveShadowAndItsHandles) {
    ShadowScene s;
    ProtocolLog log(s.control);
    s.push(ShadowValue());
    expectNear({8.48329, 372}, s.at(TopLeftCorner));
    expectNear({112.987, 372.882}, s.at(TopRightCorner));
    expectNear({0, 200}, s.at(BottomLeftCorner));
    expectNear({100, 200}, s.at(BottomRightCorner));
    expectNear((s.at(TopLeftCorner) + s.at(TopRightCorner)) / 2, s.at(TopSide));
    expectNear((s.at(TopRightCorner) + s.at(BottomRightCorner)) / 2, s.at(RightSide));
    // Relies on the handle ids running without gaps from TopRightCorner to TopSide.
    for (int id = TopRightCorner; id <= TopSide; ++id)
        EXPECT_TRUE(s.control->grabPoint(id)->isVisible()) << id;
    // A pushed value moves the handles without being reported back.
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_FALSE(s.control->isDropShadow());
    // Another effect: nothing shows.
    emit s.window.FilterModeChanged(fourCC("lusT"));
    for (int id = TopRightCorner; id <= TopSide; ++id)
        EXPECT_FALSE(s.control->grabPoint(id)->isVisible()) << id;
}

TEST(ShadowInPreviewControlTest, ModifiersChooseThePolicyForTheWholeGesture) {
    ShadowScene s;
    ShadowValue rect;
    // Zero fractions put the four corners on the bounds, so each expected quadrilateral reads as
    // the bounds plus the effect of one drag.
    for (int i = 0; i < 8; ++i)
        rect.cornerFractions[i] = 0;
    // Without a modifier a corner moves alone. Shift scales about the opposite corner: taking the
    // top left to (50, 100) halves both extents around (100, 200). Control mirrors the move on the
    // neighbouring corner, so -10 on the left becomes 110 on the right. Shift with Control moves
    // one corner along the dominant axis, so (3, 40) ends as (0, 40).
    struct Case {
        int id;
        Qt::KeyboardModifiers mods;
        // For the right side only the horizontal part counts: its handle starts at (100, 100), and
        // the target (150, 0) widens the shadow by 50 without shifting it up. With Control, the 1
        // pixel down in (-10, 1) is dropped in the same way.
        QPointF to;
        Quadrilateral expected;
    } cases[] = {
        {TopLeftCorner, Qt::NoModifier, {-10, 30}, {{-10, 30}, {100, 0}, {0, 200}, {100, 200}}},
        {TopLeftCorner, Qt::ShiftModifier, {50, 100}, {{50, 100}, {100, 100}, {50, 200}, {100, 200}}},
        {RightSide, Qt::ShiftModifier, {150, 0}, {{0, 0}, {150, 0}, {0, 200}, {150, 200}}},
        {TopLeftCorner, Qt::ControlModifier, {-10, 1}, {{-10, 0}, {110, 0}, {0, 200}, {100, 200}}},
        {TopLeftCorner,
         Qt::ShiftModifier | Qt::ControlModifier,
         {3, 40},
         {{0, 40}, {100, 0}, {0, 200}, {100, 200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        s.push(rect);
        ProtocolLog log(s.control);
        InPreviewGrabPoint* p = s.control->grabPoint(c.id);
        // View positions are whole pixels, so start and target can shift slightly in the mapping;
        // the 1.01 tolerance on the corners absorbs that.
        const QPoint from = s.window.view->mapFromScene(p->point());
        const QPoint to = s.window.view->mapFromScene(c.to);
        // The event goes to the viewport because a scroll area takes its mouse input there. Each
        // one carries the modifiers of the case. A move has no causing button, and by the release
        // the left button is no longer among the held ones.
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, at, s.window.view->viewport()->mapToGlobal(at), button, held, c.mods);
            QApplication::sendEvent(s.window.view->viewport(), &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        // One value for each of the two moves and one for the release, then the undo step; the
        // press reports nothing.
        EXPECT_EQ(QStringLiteral("VVVU"), log.sequence());
        const Quadrilateral q = shadowCorners(s.control->value(), Rect(0, 0, 100, 200));
        expectNear(c.expected.topLeft, q.topLeft, 1.01);
        expectNear(c.expected.topRight, q.topRight, 1.01);
        expectNear(c.expected.bottomLeft, q.bottomLeft, 1.01);
        expectNear(c.expected.bottomRight, q.bottomRight, 1.01);
        // Ties the handle to the stored value, so a handle that merely followed the mouse would
        // not pass.
        expectNear(q.topLeft, s.at(TopLeftCorner));
    }
}

TEST(ShadowInPreviewControlTest, DropShadowStaysARectangleAndModesKeepTheirCorners) {
    ShadowScene s;
    ShadowValue v;
    const ShadowValue fresh;
    s.push(v);
    ProtocolLog log(s.control);
    s.control->OnShadowModeChanged(0, ShadowFilter::kDropShadowMode);
    EXPECT_TRUE(s.control->isDropShadow());
    EXPECT_FALSE(s.control->grabPoint(TopSide)->isVisible());
    EXPECT_TRUE(s.control->grabPoint(TopLeftCorner)->isVisible());
    // A side drag changes nothing; a corner drag scales about the opposite corner.
    const QString before = s.control->value().toString();
    s.control->GrabPointPressed(RightSide);
    s.control->GrabPointReleased(RightSide, {300, 300});
    EXPECT_EQ(before, s.control->value().toString());
    // The bounds are 100 wide and 200 high, hence a height to width ratio of 2 after each drag.
    // The edges are compared exactly, because a drop shadow has to stay parallel to the axes.
    for (QPointF to : {QPointF(250, 400), QPointF(57.3, 91.7), QPointF(-33.1, -7.7)}) {
        s.control->GrabPointPressed(BottomRightCorner);
        s.control->GrabPointReleased(BottomRightCorner, to);
        const Quadrilateral q = shadowCorners(s.control->value(), Rect(0, 0, 100, 200));
        EXPECT_EQ(q.topLeft.y(), q.topRight.y());
        EXPECT_EQ(q.topLeft.x(), q.bottomLeft.x());
        EXPECT_NE(QPointF(0, 0), q.topLeft) << "not fallen back onto the bounds";
        EXPECT_NEAR(2.0, (q.bottomRight.y() - q.topLeft.y()) / (q.bottomRight.x() - q.topLeft.x()), 1e-4);
    }
    // The three corner drags went into cornerOffsets, so back in perspective mode the fractions
    // must still be those of a fresh value.
    s.control->OnShadowModeChanged(0, ShadowFilter::kPerspectiveShadowMode);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(fresh.cornerFractions[i], s.control->value().cornerFractions[i]);
    // Reset gives the current mode's defaults back and leaves the other's.
    const ScaledValue dropCorner = s.control->value().cornerOffsets[0];
    // Moves a perspective corner off its default; otherwise the reset would have nothing to
    // restore in cornerFractions.
    s.control->GrabPointPressed(TopLeftCorner);
    s.control->GrabPointReleased(TopLeftCorner, {5, 5});
    log.clear();
    // The reset reports one value and records no undo step.
    s.control->resetButton()->click();
    EXPECT_EQ(QStringLiteral("V"), log.sequence());
    EXPECT_EQ(fresh.cornerFractions[0], s.control->value().cornerFractions[0]);
    EXPECT_EQ(dropCorner, s.control->value().cornerOffsets[0]);
}

TEST(ShadowInPreviewControlTest, OutlineDragDialAndSlider) {
    ShadowScene s;
    ShadowValue v;
    s.push(v);
    ProtocolLog log(s.control);
    const QPointF tl = s.at(TopLeftCorner);
    // The shadow moves by the offset of the pointer, here (10, -5). EndDrag at the last position
    // still reports a value before the undo step.
    s.control->StartDrag({50, 250});
    s.control->DragTo({60, 245});
    s.control->EndDrag({60, 245});
    EXPECT_EQ(QStringLiteral("VVU"), log.sequence());
    expectNear(tl + QPointF(10, -5), s.at(TopLeftCorner));
    log.clear();
    // Distance 0 keeps the direction: the centre goes to 0.1 along it.
    s.control->OnDirectionChanged(0, 90.0);
    // The direction is read back from the corners, and an offset of zero length has no angle, so
    // the small distance that remains is what preserves the 90 degrees.
    s.control->OnDistanceChanged(0, QStringLiteral("0 %1").arg(ScaledValue::kAdaptive));
    // Dial and slider edits report their value but leave out the undo step that a drag records.
    EXPECT_EQ(QStringLiteral("VV"), log.sequence());
    double direction = 0, distance = 0;
    shadowCenterOffset(s.control->value(), Rect(0, 0, 100, 200), direction, distance);
    EXPECT_NEAR(90, direction, 1e-3);
    EXPECT_NEAR(0.1, distance, 1e-3);
}

TEST(ShadowInPreviewControlTest, DegenerateDragsLeaveAFiniteValue) {
    ShadowScene s;
    s.push(ShadowValue());
    // Close to the largest double, about 1.8e308, so doubling or squaring it overflows to
    // infinity; the stored fractions must stay finite all the same. Each drag starts from what the
    // previous one left, with no fresh push in between.
    const double huge = 1e308;
    for (int id = TopRightCorner; id <= TopSide; ++id)
        for (QPointF to : {QPointF(huge, -huge), QPointF(0, 0), QPointF(1e9, 1e9)}) {
            s.control->GrabPointPressed(id);
            s.control->GrabPointReleased(id, to);
            for (double f : s.control->value().cornerFractions)
                EXPECT_TRUE(std::isfinite(f)) << id;
        }
    s.control->OnShadowModeChanged(0, ShadowFilter::kDropShadowMode);
    s.control->GrabPointPressed(TopLeftCorner);
    s.control->GrabPointReleased(TopLeftCorner, {100, 200});
    for (const ScaledValue& o : s.control->value().cornerOffsets)
        EXPECT_TRUE(std::isfinite(o.value));
}

// The render maps the shape onto the quadrilateral the handles show, after drags at two zooms
// in both modes.
TEST(ShadowInPreviewControlTest, TheRenderedShadowFallsOnTheHandles) {
    // Each pair of mode and zoom gets a scene of its own, so no drag carries over.
    for (bool drop : {false, true})
        for (double zoom : {0.5, 3.0}) {
            SCOPED_TRACE(zoom);
            ShadowScene s;
            s.window.setZoom(zoom);
            ShadowValue v;
            v.dropShadow = drop;
            s.push(v);
            auto dragHandle = [&](int id, QPointF to) {
                s.window.mouse(QEvent::MouseButtonPress, s.at(id));
                s.window.mouse(QEvent::MouseMove, to, Qt::NoButton);
                s.window.mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
            };
            // Targets are relative to where the handle stands, since the two modes start with
            // different corners. In perspective mode the bottom right is sent from (100, 200) to
            // (140, 230).
            dragHandle(BottomRightCorner, s.at(BottomRightCorner) + QPointF(40, 30));
            dragHandle(TopLeftCorner, s.at(TopLeftCorner) + QPointF(-20, 15));
            ShadowFilter filter;
            filter.defineParameters();
            // Filled with the defaults of the effect before the text of the control goes in, so
            // the shadow key is the only one under test.
            ParameterMap map;
            for (std::int32_t key : parameterKeysOfEffect(ShadowFilter::kCode))
                map.insert(key, parameterDefault(key));
            map.insert(kShadowKey, s.control->value().toString());
            const Rect bounds(0, 0, 100, 200);
            const ShadowSettings r = ShadowSettings::read(map, bounds, bounds, 1.0);
            // This order has to match the rows of ShadowSettings::corners, which the loop reads
            // with the same index.
            const int ids[] = {TopLeftCorner, TopRightCorner, BottomLeftCorner, BottomRightCorner};
            for (int i = 0; i < 4; ++i) {
                // The parameter text keeps six digits.
                EXPECT_NEAR(s.at(ids[i]).x(), r.corners[i][0], 0.01) << i;
                EXPECT_NEAR(s.at(ids[i]).y(), r.corners[i][1], 0.01) << i;
            }
            // Had the drags missed their handles, the comparison above would still agree on an
            // unmoved shadow.
            EXPECT_NE(QPointF(100, 200), s.at(BottomRightCorner)) << "the drag moved the shadow";
        }
}

} // namespace
} // namespace lustrane
