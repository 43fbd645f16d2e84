/*
 * Exercises a handle whose place relative to the centre of the image sets a direction and a
 * distance, together with the dial and the slider that edit the same value. The tests build a
 * HandleScene, push a text value through SetValueWithKey, and then move the handle, use the page
 * widgets or switch the effect. Results are read from the control's value and the handle's point.
 * Where signals matter, a ProtocolLog is attached or cleared just before the step whose signals
 * are counted.
 */
#include "InPreviewTestSupport.h"

#include "filter/values/FourCC.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/controls/RotationControl.h"
#include "ui/controls/widgets/SliderEditBox.h"
#include "ui/inpreview/ExtrudeInPreviewControl.h"
#include "ui/inpreview/InPreviewGrabPoint.h"

#include <QCursor>
#include <QGraphicsScene>

#include <gtest/gtest.h>

#include <cmath>

namespace lustrane {
namespace {

using test::ProtocolLog;

const int kBacklight = fourCC("lubL");
const int kExtrudeKey = fourCC("BLip");

// The destructor body deletes the control while the page, the window and the host still exist, so
// it leaves its parent page and the scene before either is destroyed. The host image is 200 × 100,
// which puts the centre at (99.5, 49.5).
struct HandleScene {
    explicit HandleScene(std::unique_ptr<StandaloneHostAdapter> adapter = nullptr)
        : host(200, 100, std::move(adapter)), window(host.adapter.get(), host.general) {
        control = new ExtrudeInPreviewControl(&window, kExtrudeKey, kBacklight);
        control->setParent(&page);
        window.preview->addItem(control);
        // The mode is announced once the item is in the scene, because the control shows itself
        // only for its own effect.
        emit window.FilterModeChanged(kBacklight);
    }
    ~HandleScene() { delete control; }
    void push(const QString& text) { control->SetValueWithKey(kExtrudeKey, text); }
    test::ControlsHost host;
    test::FakeFilterWindow window;
    QWidget page;
    ExtrudeInPreviewControl* control = nullptr;
};

// With the ending 1179869540 a distance counts as a percentage of the image diagonal: 10 % of
// 223.6 is 22.36, so direction 0 gives x = 121.86 and direction 90 gives y = 27.14, as y grows
// downwards. With 1179870840 the distance is the offset itself. The direction 400 is kept for the
// handle, while the dial shows 400 - 360 = 40.
TEST(ExtrudeInPreviewControlTest, PushedValuesPlaceTheHandleSilently) {
    HandleScene s;
    ProtocolLog log(s.control);
    struct Case {
        QString text;
        QPointF handle;
        int dial;
        bool unreadable;
    } cases[] = {
        {"90|10 1179869540", {99.5, 27.14}, 90, false},
        {"0|10 1179869540", {121.86, 49.5}, 0, false},
        {"400|10 1179870840",
         {99.5 + 10 * std::cos(400 * 0.017453292), 49.5 - 10 * std::sin(400 * 0.017453292)},
         40,
         false},
        {"45", {99.5 + 2.236, 49.5}, 0, true},
    };
    for (const Case& c : cases) {
        s.push(c.text);
        SCOPED_TRACE(c.text.toStdString());
        const QPointF p = s.control->grabPoint()->point();
        EXPECT_NEAR(c.handle.x(), p.x(), 0.01);
        EXPECT_NEAR(c.handle.y(), p.y(), 0.01);
        EXPECT_EQ(c.dial, s.control->rotationControl()->value());
        EXPECT_EQ(c.unreadable ? 1 : 0, log.unreadable.size());
        log.unreadable.clear();
    }
    // The last text pushed, 45, was unreadable and left the distance at 1, which also explains its
    // handle offset of 2.236, 1 % of the diagonal.
    EXPECT_EQ(QStringLiteral("1"), s.control->distanceControl()->editBox()->text().section('.', 0, 0));
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_EQ(s.window.preview, s.control->grabPoint()->scene()) << "the first push brings the handle in";
}

// The first row moves the handle 30 right and 30 up, giving 45 degrees and a length of 42.43. The
// last two rows reach the limits: 6000 is cut to 5000, and 447.2, which is 200 % of the diagonal,
// is cut to 100 %. The handle must then sit at the clamped distance, 223.6, and not where it was
// dragged.
TEST(ExtrudeInPreviewControlTest, HandlePositionsGiveDirectionAndClampedDistance) {
    HandleScene s;
    struct Case {
        QString start;
        QPointF to;
        double direction, distance;
        double handleFromCentre;
    } cases[] = {
        {"0|10 1179870840", {129.5, 19.5}, 45, 42.43, 42.43},
        {"0|10 1179870840", {99.5, 79.5}, 270, 30, 30},
        {"0|10 1179870840", {69.5, 49.5}, 180, 30, 30},
        {"0|10 1179870840", {99.5 + 6000, 49.5}, 0, 5000, 5000},
        {"0|10 1179869540", {99.5 + 447.2, 49.5}, 0, 100, 223.6},
    };
    for (const Case& c : cases) {
        s.push(c.start);
        // The log is attached after the push, so the single V comes from the move alone.
        ProtocolLog log(s.control);
        SCOPED_TRACE(c.start.toStdString());
        s.control->GrabPointMoved(0, c.to);
        EXPECT_NEAR(c.direction, s.control->value().direction, 0.01);
        EXPECT_NEAR(c.distance, s.control->value().distance.value, 0.01);
        const QPointF h = s.control->grabPoint()->point() - QPointF(99.5, 49.5);
        EXPECT_NEAR(c.handleFromCentre, std::hypot(h.x(), h.y()), 0.05);
        EXPECT_EQ(QStringLiteral("V"), log.sequence());
        EXPECT_EQ(int(std::lround(c.direction)) % 360, s.control->rotationControl()->value());
    }
}

TEST(ExtrudeInPreviewControlTest, DragsFollowTheScreenAtEveryZoom) {
    HandleScene s;
    for (double zoom : {0.25, 1.0, 4.0}) {
        SCOPED_TRACE(zoom);
        s.window.setZoom(zoom);
        s.push(QStringLiteral("0|20 1179870840"));
        ProtocolLog log(s.control);
        const QPointF handle = s.control->grabPoint()->point();
        EXPECT_NEAR(30.0, s.control->grabPoint()->boundingRect().width() * zoom, 1e-9)
            << "same size on screen";
        const QPoint at = s.window.view->mapFromScene(handle);
        s.window.mouseAtView(QEvent::MouseButtonPress, at);
        EXPECT_TRUE(log.events.isEmpty()) << "a press emits nothing";
        for (int step = 1; step <= 4; ++step)
            s.window.mouseAtView(QEvent::MouseMove, at + QPoint(10 * step, 0), Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(QStringLiteral("VVVV"), log.sequence()) << "one value per move";
        s.window.mouseAtView(QEvent::MouseButtonRelease, at + QPoint(40, 0), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(QStringLiteral("VVVVVU"), log.sequence());
        // Forty view pixels are 40 / zoom image pixels: 160 at zoom 0.25, giving 180, and 10 at
        // zoom 4, giving 30.
        EXPECT_NEAR(20 + 40 / zoom, s.control->value().distance.value, 1.0);
        EXPECT_NEAR(49.5, s.control->grabPoint()->point().y(), 1.0) << "still level with the centre";
    }
}

TEST(ExtrudeInPreviewControlTest, PageWidgetsEditTheValueWithOneUndoStepPerGesture) {
    HandleScene s;
    s.push(QStringLiteral("90|10 1179869540"));
    ProtocolLog log(s.control);
    // Directions from the dial are clamped to 0..360, not wrapped: 400 becomes 360 and not 40, and
    // -5 becomes 0 and not 355.
    s.control->OnRotationChanged(0, 400);
    EXPECT_EQ(360, s.control->value().direction);
    s.control->OnRotationChanged(0, -5);
    EXPECT_EQ(0, s.control->value().direction);
    log.clear();

    // A drag on the dial: one value per move, one undo step at the release.
    QWidget window;
    s.page.setParent(&window);
    s.control->resize(300, 150);
    window.resize(300, 150);
    window.show();
    QWidget* dial = s.control->rotationControl()->dial();
    // The receiver is chosen apart from the pointer position, because the move and the release
    // below go to the window although the press went to the dial. The cursor is moved as well, so
    // code that asks for the global position sees the same place as the event.
    auto send = [&](QWidget* to, QEvent::Type type, QPoint global, Qt::MouseButtons held) {
        QCursor::setPos(global);
        QMouseEvent event(type, to->mapFromGlobal(global), global, Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    };
    // The pointer goes from above the pivot to its left and then below it, so the direction ends
    // at 270. Press, move and release each report a value, and only the release adds the undo
    // step.
    const QPoint pivot = dial->mapToGlobal(QPoint(27, 27));
    send(dial, QEvent::MouseButtonPress, pivot + QPoint(0, -10), Qt::LeftButton);
    send(&window, QEvent::MouseMove, pivot + QPoint(-10, 0), Qt::LeftButton);
    send(&window, QEvent::MouseButtonRelease, pivot + QPoint(0, 10), Qt::NoButton);
    EXPECT_EQ(QStringLiteral("VVVU"), log.sequence());
    EXPECT_EQ(270, s.control->value().direction);
    // The page is a member of the scene object and must leave the local window first, or that
    // window's destructor would delete it as a child.
    s.page.setParent(nullptr);
    log.clear();

    // The slider's reset goes to the registered default, 1 % for Backlight.
    QMetaObject::invokeMethod(s.control->distanceControl(), "setToDefault");
    EXPECT_EQ(ScaledValue(ScaledValue::kAdaptive, 1.0), s.control->value().distance);
}

TEST(ExtrudeInPreviewControlTest, ShownOnlyForItsEffect) {
    HandleScene s;
    s.push(QStringLiteral("90|10 1179869540"));
    ProtocolLog log(s.control);
    emit s.window.FilterModeChanged(fourCC("luBv"));
    // The control is both a widget and a graphics item, so the call names the base whose
    // visibility is meant.
    EXPECT_FALSE(s.control->QGraphicsItem::isVisible());
    EXPECT_FALSE(s.control->grabPoint()->isVisible());
    emit s.window.FilterModeChanged(kBacklight);
    EXPECT_TRUE(s.control->QGraphicsItem::isVisible());
    EXPECT_TRUE(s.control->grabPoint()->isVisible());
    // The window hides the item when its in-preview tool is not chosen: the handle goes too.
    s.control->QGraphicsItem::setVisible(false);
    EXPECT_FALSE(s.control->grabPoint()->isVisible());
    s.control->QGraphicsItem::setVisible(true);
    EXPECT_TRUE(s.control->grabPoint()->isVisible());
    EXPECT_TRUE(log.events.isEmpty());
}

// A host whose image has no selection rectangle at all.
class NoMaskAdapter : public StandaloneHostAdapter {
public:
    Rect currentMaskRect() const override { return Rect(); }
};

TEST(ExtrudeInPreviewControlTest, WithoutAMaskRectangleTheImageCentreIsTheOrigin) {
    HandleScene s(std::make_unique<NoMaskAdapter>());
    s.push(QStringLiteral("0|10 1179870840"));
    EXPECT_NEAR(109.5, s.control->grabPoint()->point().x(), 1e-9);
    EXPECT_NEAR(49.5, s.control->grabPoint()->point().y(), 1e-9);
    // The point lies 30 straight above the centre (99.5, 49.5), so an empty mask rectangle must
    // give the same origin as the whole image.
    s.control->GrabPointMoved(0, {99.5, 19.5});
    EXPECT_NEAR(90, s.control->value().direction, 1e-6);
    EXPECT_NEAR(30, s.control->value().distance.value, 1e-6);
}

} // namespace
} // namespace lustrane
