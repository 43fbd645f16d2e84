/*
 * Drives a bevel editor control in a real window and checks what it reports and shows. Values go
 * in as record texts through SetValueWithKey, input arrives as mouse events on the canvas or
 * clicks on the buttons, and the ProtocolLog collects the reports that readBack parses into a
 * record again. The log is cleared between steps so that each check sees only its own step. The
 * last tests compare drawn pixels with the heights BevelCurve computes.
 */
#include "ControlsTestSupport.h"

#include "ui/controls/BevelEditorControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace lustrane {
namespace {

using test::ProtocolLog;

// The control is built with this key and each pushed value carries the same one.
constexpr int kBevelEditorKey = 9393;

// Builds the text form of a value; each point is x, y and whether its corner is sharp. The number
// of points isn't checked against the record's array, so keep the lists short.
QString curveText(std::initializer_list<BevelCurveRecord::PointEntry> points, int kind, int profile) {
    BevelCurveRecord record;
    for (const auto& p : points)
        record.points[record.count++] = p;
    record.curveKind = kind;
    record.builtInProfile = profile;
    return record.toString();
}

// Parses the last reported value, so that checks can look at single fields instead of the whole
// text.
BevelCurveRecord readBack(const ProtocolLog& log) {
    BevelCurveRecord record;
    record.fromString(log.last.toString());
    return record;
}

// The window owns the control as its Qt parent and deletes it, so the raw pointer must not be
// deleted here. The parent is set before show(), because a child added to a visible window stays
// hidden until it is shown itself. A QApplication must exist before this is constructed.
struct BevelWindow {
    BevelWindow() {
        control = new BevelEditorControl(kBevelEditorKey);
        control->setParent(&window);
        window.resize(340, 460);
        control->resize(340, 460);
        window.show();
        QApplication::setActiveWindow(&window);
        // An ASSERT can't be used in a constructor, as it returns a value-less return from the
        // function, so a window that never appears is only recorded as a failure.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The canvas position of a curve point, in the press mapping (over the whole canvas).
    QPoint at(double x, double y) const {
        const QWidget* c = control->canvas();
        // Curve y grows upwards and widget y downwards, hence 1 - y. On a canvas of 101 by 101
        // pixels, (0.25, 0.3) becomes pixel (25, 70).
        return QPoint(int(std::lround(x * (c->width() - 1))), int(std::lround((1 - y) * (c->height() - 1))));
    }
    void press(QPoint p) {
        test::sendMouse(control->canvas(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    }
    // In Qt a move has no causing button; the held left button appears only in the button state,
    // which is what makes this a drag.
    void move(QPoint p) {
        test::sendMouse(control->canvas(), QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    }
    // The button state of a release no longer contains the button that was let go.
    void release(QPoint p) {
        test::sendMouse(control->canvas(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    }
    QWidget window;
    BevelEditorControl* control = nullptr;
};

// The inner point at (0.5, 0.66) is what later tests press to grab a point.
const QString kThreePoints =
    curveText({{0, 1, false}, {0.5f, 0.66f, false}, {1, 0, false}}, bevel::Custom, bevel::Button);

TEST(BevelEditorControlTest, ProfileListAndTypeButtonsReportOneStepEach) {
    test::ControlsHost host;
    BevelWindow w;
    // The value is pushed before the log exists. Button sits at index 0 of the list, so choosing
    // index 1 below is a real change; a combo box signals nothing when the index stays the same.
    w.control->SetValueWithKey(kBevelEditorKey, curveText({{0, 1, false}, {0.3f, 0.2f, true}, {1, 0, false}},
                                                          bevel::BuiltIn, bevel::Button));
    ProtocolLog log(w.control);
    w.control->profileCombo()->setCurrentIndex(1);
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    BevelCurveRecord r = readBack(log);
    EXPECT_EQ(bevel::BuiltIn, r.curveKind);
    EXPECT_EQ(bevel::Flat, r.builtInProfile);
    EXPECT_EQ(3, r.count) << "the custom points stay in the value";
    EXPECT_FALSE(w.control->canvas()->isEnabled());
    log.clear();

    // A radio button reacts only over its indicator and text, so the click goes near the left
    // edge; the centre of a wide button could miss both.
    QTest::mouseClick(w.control->customRadio(), Qt::LeftButton, {},
                      QPoint(6, w.control->customRadio()->height() / 2));
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    EXPECT_EQ(bevel::Custom, readBack(log).curveKind);
    EXPECT_TRUE(w.control->canvas()->isEnabled());
    EXPECT_FALSE(w.control->profileCombo()->isEnabled());
}

TEST(BevelEditorControlTest, PushesAreSilentAndBadTextsFallBack) {
    test::ControlsHost host;
    BevelWindow w;
    ProtocolLog log(w.control);
    // Each row holds a text and the state it must lead to. The unreadable rows follow a custom
    // curve, so expecting custom to be false shows that a bad text replaces the earlier state
    // instead of leaving it.
    struct Case {
        QString text;
        bool custom;
        int profileIndex;
        std::size_t points;
        bool unreadable;
    } cases[] = {
        {curveText({{0, 1, false}, {1, 0, false}}, bevel::BuiltIn, bevel::SharpPeak), false, 7, 2, false},
        {kThreePoints, true, 0, 3, false},
        {QStringLiteral("CustomCurve: 3 0 1 0 0.5 0.6"), false, 0, 3, true},
        {QStringLiteral("Curve 7"), false, 0, 3, true},
    };
    for (const Case& c : cases) {
        w.control->SetValueWithKey(kBevelEditorKey, c.text);
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_TRUE(log.events.isEmpty()) << "a pushed profile is shown, not reported";
        EXPECT_EQ(c.custom, w.control->customRadio()->isChecked());
        EXPECT_EQ(c.custom, w.control->canvas()->isEnabled());
        EXPECT_EQ(c.profileIndex, w.control->profileCombo()->currentIndex());
        EXPECT_EQ(c.points, w.control->curve().points().size());
        EXPECT_EQ(c.unreadable ? 1 : 0, log.unreadable.size());
        // Two unreadable rows come in a row and each expects a count of 1, so the log has to start
        // afresh for every row.
        log.clear();
    }
}

// The steps build on one another: the point added first is dragged next, then becomes the
// selection after the delete and finally gets the sharp corner.
TEST(BevelEditorControlTest, CanvasClicksDragsAndTheDeleteButton) {
    test::ControlsHost host;
    BevelWindow w;
    w.control->SetValueWithKey(kBevelEditorKey, kThreePoints);
    ProtocolLog log(w.control);

    // A click on an empty spot adds a point and records one step at the release.
    w.press(w.at(0.25, 0.3));
    w.release(w.at(0.25, 0.3));
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    BevelCurveRecord r = readBack(log);
    EXPECT_EQ(bevel::Custom, r.curveKind);
    EXPECT_EQ(4, r.count);
    EXPECT_TRUE(w.control->deleteButton()->isEnabled());
    log.clear();

    // Dragged far to the left it stops short of the end point.
    w.press(w.at(0.25, 0.3));
    for (double x : {0.2, 0.1, 0.05, 0.0})
        w.move(w.at(x, 0.3));
    w.release(w.at(0.0, 0.3));
    r = readBack(log);
    ASSERT_EQ(4, r.count);
    EXPECT_EQ(0.0f, r.points[0].x);
    // The pointer ends on the end point's own column at x 0, yet the point must keep a gap. The
    // range has room for a stop at the last free position, 0.05, as well as for a smaller fixed
    // gap.
    EXPECT_GT(r.points[1].x, 0.01f);
    EXPECT_LT(r.points[1].x, 0.06f);
    log.clear();

    // Delete the selected inner point: the point before it is selected.
    w.press(w.at(0.5, 0.66));
    w.release(w.at(0.5, 0.66));
    log.clear();
    w.control->deleteButton()->click();
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    EXPECT_EQ(3, readBack(log).count);
    // r still holds the record from the drag, whose point 1 comes just before the deleted one.
    EXPECT_NEAR(r.points[1].x, w.control->canvas()->selectedX(), 1e-5);

    // A sharp corner for the selected point.
    log.clear();
    w.control->sharpCornerCheckbox()->click();
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    EXPECT_TRUE(readBack(log).points[1].sharp);
}

TEST(BevelEditorControlTest, EndPointsKeepTheirColumnsAndTheCurveHoldsTwentyFivePoints) {
    test::ControlsHost host;
    BevelWindow w;
    w.control->SetValueWithKey(kBevelEditorKey, kThreePoints);
    ProtocolLog log(w.control);
    // A press in the left end point's column, away from it, then a drag inwards.
    w.press(w.at(0.004, 0.4));
    w.move(w.at(0.3, 0.5));
    w.move(w.at(0.4, 0.7));
    w.release(w.at(0.4, 0.7));
    BevelCurveRecord r = readBack(log);
    ASSERT_EQ(3, r.count);
    // Only the height follows the drag: x stays 0 although the pointer went to 0.4, and y ends at
    // 0.7 within the rounding to whole pixels.
    EXPECT_EQ(0.0f, r.points[0].x);
    EXPECT_NEAR(0.7f, r.points[0].y, 0.01f);
    EXPECT_EQ(1.0f, r.points[2].x);
    log.clear();

    // 25 points: a click on an empty spot adds none, the release still reports.
    BevelCurveRecord full;
    // x runs from 0 to 24/24 = 1, so both end points are in place. The click at 0.52 falls between
    // points 12 (0.5) and 13 (about 0.542), and at height 0.9 it is far above the row at 0.5.
    for (int i = 0; i < 25; ++i)
        full.points[full.count++] = {i / 24.0f, 0.5f, false};
    full.curveKind = bevel::Custom;
    full.builtInProfile = bevel::Button;
    w.control->SetValueWithKey(kBevelEditorKey, full.toString());
    w.press(w.at(0.52, 0.9));
    w.release(w.at(0.52, 0.9));
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    EXPECT_EQ(25, readBack(log).count);
}

TEST(BevelEditorControlTest, AValuePushedDuringADragIsShownAtTheRelease) {
    test::ControlsHost host;
    BevelWindow w;
    w.control->SetValueWithKey(kBevelEditorKey, kThreePoints);
    ProtocolLog log(w.control);
    // Two points instead of three, so the point count alone tells which curve is held.
    const QString undone = curveText({{0, 0.2f, false}, {1, 0.9f, false}}, bevel::Custom, bevel::Button);
    w.press(w.at(0.5, 0.66));
    w.move(w.at(0.6, 0.5));
    w.control->SetValueWithKey(kBevelEditorKey, undone);
    EXPECT_EQ(3u, w.control->curve().points().size()) << "not while the button is held";
    w.release(w.at(0.6, 0.5));
    // The pushed value wins over the drag: the release reports nothing, and the moved point is
    // dropped.
    EXPECT_TRUE(log.events.isEmpty());
    BevelCurveRecord shown;
    w.control->curve().toRecord(shown);
    EXPECT_EQ(undone, shown.toString());
}

TEST(BevelEditorControlTest, TheGreyedCanvasDrawsTheChosenFactoryProfile) {
    test::ensureControlsApplication();
    BevelWindow w;
    // Custom points (a high plateau) kept underneath a factory profile.
    const QString plateau =
        curveText({{0, 1, false}, {0.5f, 0.9f, false}, {1, 0.8f, false}}, bevel::BuiltIn, 0);
    for (const int profile : {bevel::SharpPeak, bevel::RoundedGroove, bevel::Flat}) {
        SCOPED_TRACE(profile);
        BevelCurveRecord record;
        record.fromString(plateau);
        record.builtInProfile = profile;
        w.control->SetValueWithKey(kBevelEditorKey, record.toString());
        BevelCurveControl* canvas = w.control->canvas();
        ASSERT_FALSE(canvas->isEnabled());
        const QImage picture = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (const double x : {0.1, 0.3, 0.5, 0.7, 0.9}) {
            const QPointF expected =
                canvas->drawnPosition(float(x), BevelCurve::builtInHeight(profile, float(x)));
            const int column = int(std::lround(expected.x()));
            // Finds the curve as the darkest pixel of the column. The level starts above the
            // highest grey, 255, so the first row is always taken, and the strict comparison keeps
            // the topmost of equal rows.
            int darkest = -1, level = 256;
            for (int y = 0; y < picture.height(); ++y)
                if (qGray(picture.pixel(column, y)) < level) {
                    level = qGray(picture.pixel(column, y));
                    darkest = y;
                }
            EXPECT_NEAR(expected.y(), darkest, 3.0) << "at x " << x;
        }
    }
}

TEST(BevelEditorControlTest, ProfilePicturesFollowTheProfilesCurves) {
    test::ensureControlsApplication();
    const int codes[] = {bevel::Button,       bevel::Flat,          bevel::Concave,       bevel::FlatCarve,
                         bevel::RoundedCarve, bevel::RoundedPeak,   bevel::RoundedGroove, bevel::SharpPeak,
                         bevel::SharpGroove,  bevel::DoubleRounded, bevel::RollingSlope};
    for (int code : codes) {
        const QIcon icon = BevelEditorControl::profileIcon(code);
        SCOPED_TRACE(code);
        ASSERT_FALSE(icon.isNull());
        const QImage normal = icon.pixmap(32, 32, QIcon::Normal).toImage();
        const QImage disabled = icon.pixmap(32, 32, QIcon::Disabled).toImage();
        ASSERT_EQ(QSize(32, 32), normal.size());
        EXPECT_NE(normal, disabled);
        // Each column's filled height (the drawn curve's top) follows the profile within a pixel or two.
        for (int px = 4; px <= 27; px += 3) {
            // The two halves cancel, so column 4 gives 2/27, about 0.074, and the last tested
            // column, 25, gives 23/27, about 0.85.
            const double r = (px + 0.5 - 0.5 - 2) / 27.0;
            // Height 1 gives 2.5 and height 0 gives 29.5, since picture rows count downwards.
            const double expectedTop = 31 - 2 - BevelCurve::builtInHeight(code, float(r)) * 27 + 0.5;
            // 32 means no dark pixel was found. Even for height 0, where 28.5 is expected, that
            // misses by 3.5 and fails the tolerance of 2.
            int top = 32;
            for (int y = 0; y < 32; ++y)
                if (qRed(normal.pixel(px, y)) < 180) {
                    top = y;
                    break;
                }
            EXPECT_NEAR(expectedTop - 1, top, 2.0)
                << "column " << px; // the drawn line starts above the exact top
        }
    }
    EXPECT_TRUE(BevelEditorControl::profileIcon(12345).isNull());
}

} // namespace
} // namespace lustrane
