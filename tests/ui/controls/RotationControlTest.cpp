/*
 * Tests the angle control, made of a dial and an edit box that must show the same whole degree.
 * Angles run counter-clockwise from the right, and pushed, dragged or typed numbers are brought
 * into range before they are shown or reported. The pure offset calculation is checked without a
 * window; drags and typing use DialWindow, which shows a real control and sends events at global
 * positions. The application has to be set up before any widget is built.
 */
#include "ControlsTestSupport.h"

#include "ui/controls/RotationControl.h"
#include "ui/controls/widgets/SliderEditBox.h"

#include <QCursor>
#include <QTest>

#include <gtest/gtest.h>

namespace lustrane {
namespace {

using test::ProtocolLog;

constexpr int kRotationKey = 4242;

TEST(RotationControlTest, PointerOffsetsRoundToTheNearestDegree) {
    struct Case {
        double dx, dy;
        int angle;
    } cases[] = {
        {10, 0, 0},    {0, -10, 90}, {-10, 0, 180}, {0, 10, 270},   {10, -10, 45},
        {10, 10, 315}, {100, -1, 1}, {100, 1, 359}, {-10, 10, 225}, {1000, -0.1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.angle, RotationCanvas::angleOfOffset(c.dx, c.dy)) << c.dx << "," << c.dy;
}

// A full dial wraps: 725 becomes 5 and -30 becomes 330. An inclination covers 0 to 90, and
// anything outside goes to the nearer end around the circle: 225 is 135 degrees from both ends and
// takes 90, while 226 is 134 from 0 and takes 0.
TEST(RotationControlTest, PushesAreNormalisedShownAndSilent) {
    test::ensureControlsApplication();
    struct Case {
        bool inclination;
        QVariant pushed;
        int shown;
        bool unreadable;
    } cases[] = {
        {false, 360, 0, false},
        {false, 725, 5, false},
        {false, -30, 330, false},
        {false, 45.6, 46, false},
        {false, QStringLiteral("12"), 12, false},
        {false, QStringLiteral("north"), 0, true},
        {true, 100, 90, false},
        {true, 225, 90, false},
        {true, 226, 0, false},
        {true, 45, 45, false},
    };
    for (const Case& c : cases) {
        RotationControl control(kRotationKey, "Angle", "tip", c.inclination);
        ProtocolLog log(&control);
        // Leaves the control at 7 first, so an expected 0 has to come from the push under test and
        // not from the starting state.
        control.SetValueWithKey(kRotationKey, QVariant(7));
        control.SetValueWithKey(kRotationKey, c.pushed);
        // Pushed under a foreign key after the real value; if it were accepted, the checks below
        // would no longer find the expected angle.
        control.SetValueWithKey(kRotationKey + 1, 99);
        SCOPED_TRACE(c.pushed.toString().toStdString());
        EXPECT_EQ(c.shown, control.value());
        EXPECT_EQ(c.shown, control.dial()->angle());
        EXPECT_EQ(QString::number(c.shown), control.editBox()->text());
        EXPECT_TRUE(log.events.isEmpty());
        EXPECT_EQ(c.unreadable ? 1 : 0, log.unreadable.size());
    }
}

// Shows a control inside an active window. The control is a member declared after the window, so
// it is destroyed first and leaves its parent; in the other order the window would try to delete
// an object that is not on the heap.
struct DialWindow {
    DialWindow() {
        control.setParent(&window);
        control.setGeometry(0, 0, 160, 70);
        window.resize(160, 70);
        window.show();
        QApplication::setActiveWindow(&window);
        // An ASSERT macro returns from the function it is in, which a constructor does not allow,
        // so this only records the failure.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QPoint pivotGlobal() { return control.dial()->mapToGlobal(QPoint(27, 27)); }
    // Takes a global position so that one point can be sent to different widgets: the local
    // position is worked out for the target, and the cursor is moved to match.
    void sendAt(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButton button,
                Qt::MouseButtons held) {
        QCursor::setPos(global);
        QMouseEvent event(type, target->mapFromGlobal(global), global, button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    QWidget window;
    RotationControl control{kRotationKey, "Angle", "tip", false};
};

TEST(RotationControlTest, ADialDragReportsEveryMoveAndOneUndoStepAtTheRelease) {
    test::ensureControlsApplication();
    DialWindow w;
    ProtocolLog log(&w.control);
    const QPoint p = w.pivotGlobal();
    w.sendAt(w.control.dial(), QEvent::MouseButtonPress, p + QPoint(20, 0), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(w.control.dial()->dragging());
    // Moves anywhere in the application belong to the drag, even over another widget.
    w.sendAt(&w.window, QEvent::MouseMove, p + QPoint(0, -20), Qt::NoButton, Qt::LeftButton);
    w.sendAt(&w.window, QEvent::MouseMove, p + QPoint(-20, 0), Qt::NoButton, Qt::LeftButton);
    w.sendAt(&w.window, QEvent::MouseButtonRelease, p + QPoint(0, 20), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(w.control.dial()->dragging());
    // Four values for the press at 0, the moves at 90 and 180 and the release at 270, then one
    // undo step.
    EXPECT_EQ(QStringLiteral("VVVVU"), log.sequence());
    EXPECT_EQ(270, log.last.toInt());
    EXPECT_EQ(QStringLiteral("270"), w.control.editBox()->text());

    // After the release the filter is gone: a stray move changes nothing.
    log.clear();
    w.sendAt(&w.window, QEvent::MouseMove, p + QPoint(20, 0), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(log.events.isEmpty());

    // A right-button press starts no drag.
    w.sendAt(w.control.dial(), QEvent::MouseButtonPress, p + QPoint(20, 0), Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(w.control.dial()->dragging());
    EXPECT_TRUE(log.events.isEmpty());

    // A press exactly on the pivot leaves the angle and emits nothing until the pointer leaves it.
    w.sendAt(w.control.dial(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(log.events.isEmpty());
    w.sendAt(&w.window, QEvent::MouseButtonRelease, p + QPoint(0, -5), Qt::LeftButton, Qt::NoButton);
    // The release, 5 pixels above the pivot, supplies the drag's only value and still closes it
    // with an undo step.
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    EXPECT_EQ(90, log.last.toInt());
}

TEST(RotationControlTest, TypedAnglesAreNormalisedAndTheCommitIsOneStep) {
    test::ensureControlsApplication();
    DialWindow w;
    ProtocolLog log(&w.control);
    SliderEditBox* box = w.control.editBox();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, "360");
    QTest::keyClick(box, Qt::Key_Return);
    // The digits report nothing while they are typed; Return commits them, and 360 arrives as 0.
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    EXPECT_EQ(0, log.last.toInt());
    EXPECT_EQ(0, w.control.dial()->angle());
}

TEST(RotationControlTest, TheDisabledDialIsDrawnInGrey) {
    test::ensureControlsApplication();
    for (bool inclination : {false, true}) {
        RotationControl control(kRotationKey, "Angle", "tip", inclination);
        control.resize(160, 70);
        control.SetValueWithKey(kRotationKey, 45);
        // Counts pixels of exactly one colour, ignoring alpha. Each call grabs the dial anew, so
        // the same lambda serves the enabled and the disabled state.
        auto inkCount = [&](QRgb ink) {
            const QImage image = control.dial()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += (image.pixel(x, y) & 0xffffff) == (ink & 0xffffff);
            return n;
        };
        // The two kinds of dial draw in different inks: black turning to grey for an inclination,
        // light grey turning to a darker one for the full dial.
        const QRgb enabledInk = inclination ? qRgb(0, 0, 0) : qRgb(0xe0, 0xe0, 0xe0);
        const QRgb disabledInk = inclination ? QColor(Qt::gray).rgb() : qRgb(0x99, 0x99, 0x99);
        EXPECT_GT(inkCount(enabledInk), 20) << inclination;
        control.setEnabled(false);
        EXPECT_GT(inkCount(disabledInk), 20) << inclination;
        // A few pixels may match the enabled ink by chance, so fewer than 5 are tolerated where
        // more than 20 were needed to count as drawn.
        EXPECT_LT(inkCount(enabledInk), 5) << inclination;
    }
}

} // namespace
} // namespace lustrane
