/*
 * Checks a slider paired with an edit box: how handle positions map to values, and what the pair
 * reports for pushes, drags, typing and resets. The helpers build a control for whole or decimal
 * numbers and place it in a real window, since committing typed text depends on focus. In these
 * tests a decimal slider has positions 0 to 1000 whatever its range, while a whole-number slider
 * uses the values themselves as positions. ProtocolLog writes V for a reported value and U for an
 * undo step, so a typed edit reads VU and a push reads as nothing.
 */
#include "ControlsTestSupport.h"

#include "ui/controls/SliderControl.h"
#include "ui/controls/widgets/SliderEditBox.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace lustrane {
namespace {

using test::ProtocolLog;

// A push under a different key, such as this one plus 1, must be ignored.
constexpr int kSliderKey = 1234;

// The window owns the control as its child widget, so the pointer stays valid only while the
// window lives.
struct Shown {
    std::unique_ptr<QWidget> window;
    SliderControl* control;
};

// A control in a shown window of its own, so that focus and geometry are real.
Shown show(SliderControl* control) {
    test::ensureControlsApplication();
    auto window = std::make_unique<QWidget>();
    // A child that is parented before the window is shown becomes visible together with it.
    control->setParent(window.get());
    control->setGeometry(0, 0, 300, 60);
    window->resize(300, 60);
    window->show();
    // Keyboard focus belongs to the active window, and the typing tests depend on it.
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    return {std::move(window), control};
}

// midPos is a fraction of the track and midValue the number that sits there; leaving both at 0
// gives an even scale.
SliderControl* doubleSlider(double lo, double hi, double midPos = 0, double midValue = 0) {
    // The control is created before show() runs, and a widget needs the application object to
    // exist already.
    test::ensureControlsApplication();
    return new SliderControl(kSliderKey,
                             SliderSettings("Size", "tip", lo, hi, midPos, midValue, 0.01, false, 0));
}
SliderControl* intSlider(double lo, double hi) {
    test::ensureControlsApplication();
    return new SliderControl(kSliderKey, SliderSettings("Size", "tip", lo, hi, 0, 0, 1, true, 0));
}

// With a midpoint the scale consists of two straight pieces. For 0 to 100 with 10 at half the
// track, position 500 is 10, and position 750 is halfway through the upper piece: 10 + 250 / 500 *
// 90 = 55.
TEST(SliderControlTest, PositionsAndValuesFollowTheScale) {
    // A midpoint at 0.0001 of the track is position 0.1 of 1000, which falls on position 0, so the
    // lower piece has no width.
    struct Case {
        bool integer;
        double lo, hi, midPos, midValue;
        int position;
        QVariant emitted;
        QString shown;
    } cases[] = {
        {true, 0, 100, 0, 0, 37, QVariant(37), "37"},
        {false, 0, 10, 0, 0, 355, QVariant(3.55), "3.55"},
        {false, 0, 100, 0.5, 10, 500, QVariant(10.0), "10.00"},
        {false, 0, 100, 0.5, 10, 750, QVariant(55.0), "55.00"},
        // One position and a midpoint on the first position have no travel to divide.
        {true, 5, 5, 0, 0, 5, QVariant(5), "5"},
        {false, 0, 100, 0.0001, 0, 0, QVariant(0.0), "0.00"},
    };
    for (const Case& c : cases) {
        auto* control = c.integer ? intSlider(c.lo, c.hi) : doubleSlider(c.lo, c.hi, c.midPos, c.midValue);
        Shown shown = show(control);
        control->SetValueWithKey(kSliderKey, c.lo);
        ProtocolLog log(control);
        // A slider signals only real changes, and after the push of lo the last two cases already
        // stand on their position.
        if (control->slider()->value() != c.position)
            control->slider()->setValue(c.position);
        else // a one-position range: the handle cannot move, so report its position directly
            QMetaObject::invokeMethod(control, "OnSliderValueChanged", Q_ARG(int, c.position));
        ASSERT_EQ(QStringLiteral("V"), log.sequence()) << c.position;
        // The type counts as well as the number: whole-number sliders report an int, the others a
        // double.
        EXPECT_EQ(c.emitted.userType(), log.last.userType()) << c.position;
        EXPECT_NEAR(c.emitted.toDouble(), log.last.toDouble(), 1e-9) << c.position;
        EXPECT_EQ(c.shown, control->editBox()->text()) << c.position;
    }
}

TEST(SliderControlTest, PushesShowWithoutEmittingAndUnreadableOnesAreReported) {
    // The text 42.5 works out at 500 + 32.5 / 90 * 500 = 680.55, and the handle takes 680 with the
    // fraction cut off. A push of 150 stops the handle at its end, position 1000.
    struct Case {
        QVariant pushed;
        int position;
        QString shown;
        bool unreadable;
    } cases[] = {
        {10.0, 500, "10.00", false},
        {5.0, 250, "5.00", false},
        {150.0, 1000, "150.00", false}, // the box shows the value unclamped
        {QStringLiteral("abc"), 0, "0.00", true},
        {QStringLiteral("42.5"), 680, "42.50", false},
    };
    for (const Case& c : cases) {
        auto* control = doubleSlider(0, 100, 0.5, 10);
        Shown shown = show(control);
        ProtocolLog log(control);
        control->SetValueWithKey(kSliderKey, c.pushed);
        // This push has a foreign key, so 77 must reach neither the handle nor the box.
        control->SetValueWithKey(kSliderKey + 1, 77.0);
        EXPECT_EQ(QString(), log.sequence()) << c.shown;
        EXPECT_EQ(c.position, control->slider()->value()) << c.shown;
        EXPECT_EQ(c.shown, control->editBox()->text());
        // Text that cannot be read as a number is reported once; the text 42.5 converts and is
        // not.
        EXPECT_EQ(c.unreadable ? 1 : 0, log.unreadable.size()) << c.shown;
    }
}

TEST(SliderControlTest, ResetReportsTheDefaultAtItsHandlePosition) {
    auto* control = doubleSlider(0, 100);
    Shown shown = show(control);
    // The default 33.33 belongs at position 333.3, but the handle can hold only 333, which reads
    // back as 33.3. That is the number reported and shown.
    control->setDefaultValue(33.33);
    control->SetValueWithKey(kSliderKey, 80.0);
    ProtocolLog log(control);
    // A double click as the window system delivers it: press, release, double click, release.
    QWidget* slider = control->slider();
    const QPoint at(slider->width() / 2, slider->height() / 2);
    // The first click of the pair may move the handle itself, so its records are cleared before
    // the double click is counted.
    test::click(slider, at);
    log.clear();
    test::sendMouse(slider, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    test::sendMouse(slider, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    // The reset reports the value; the release that ends the double click records the step.
    // (The fallback reset reports through the handle's move and once more.)
    EXPECT_EQ(QStringLiteral("VVU"), log.sequence());
    EXPECT_DOUBLE_EQ(33.3, log.last.toDouble());
    EXPECT_EQ(QStringLiteral("33.30"), control->editBox()->text());
}

TEST(SliderControlTest, EveryDragThatMovedRecordsOneUndoStepAndAStillClickNone) {
    auto* control = doubleSlider(0, 100);
    Shown shown = show(control);
    // Puts the handle at position 400, near the two fifths of the width where the first drag takes
    // hold.
    control->SetValueWithKey(kSliderKey, 40.0);
    CustomSlider* slider = control->slider();
    ProtocolLog log(control);
    const int y = slider->height() / 2;
    const int w = slider->width();
    // A long drag, then one that ends a hair away from where the last one ended.
    test::drag(slider, QPoint(w * 2 / 5, y), QPoint(w * 3 / 5, y));
    // At least one value and the closing undo step. This check is fatal because last() must not be
    // called on an empty list.
    ASSERT_GE(log.events.size(), 2);
    EXPECT_EQ(QStringLiteral("U"), log.events.last());
    EXPECT_EQ(1, log.events.count(QStringLiteral("U")));
    const int end = slider->value();
    log.clear();
    test::drag(slider, QPoint(w * 3 / 5, y), QPoint(w * 3 / 5 + 2, y));
    // Makes sure the two-pixel drag did move the handle, so that an undo step is due at all.
    ASSERT_NE(end, slider->value());
    EXPECT_LT(std::abs(end - slider->value()), 20) << "within 2 % of the last step";
    EXPECT_EQ(QStringLiteral("U"), log.events.last());
    EXPECT_EQ(1, log.events.count(QStringLiteral("U")));
    // Pressing and releasing the handle where it stands changes nothing.
    log.clear();
    const int at = slider->value();
    // The slot is called by name, which is not checked at compile time, so a rename has to be
    // repeated here by hand.
    QMetaObject::invokeMethod(control, "SliderMouseUp");
    EXPECT_EQ(QString(), log.sequence());
    EXPECT_EQ(at, slider->value());
}

TEST(SliderControlTest, TheWheelChangesNothing) {
    auto* control = intSlider(0, 100);
    Shown shown = show(control);
    control->SetValueWithKey(kSliderKey, 50);
    ProtocolLog log(control);
    // An angle delta of 120 is one notch of an ordinary mouse wheel.
    QWheelEvent wheel(QPointF(20, 10), control->slider()->mapToGlobal(QPoint(20, 10)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(control->slider(), &wheel);
    EXPECT_EQ(50, control->slider()->value());
    EXPECT_EQ(QString(), log.sequence());
}

TEST(SliderControlTest, CentreMarkOnlyOnRangesSymmetricAboutZero) {
    for (const auto& range : {std::pair<int, int>(-50, 50), std::pair<int, int>(0, 100)}) {
        auto* control = intSlider(range.first, range.second);
        Shown shown = show(control);
        // Sends the handle to the right end so that it cannot cover the middle, where the pixels
        // are counted.
        control->SetValueWithKey(kSliderKey, range.second);
        const QImage image = control->slider()->grab().toImage();
        const int x = image.width() / 2 - 1;
        int black = 0;
        // Counts the rows from 3 to height / 2 - 5 inclusive in one column. With a height of 30
        // these are rows 3 to 10, so a complete mark gives 10 - 3 + 1 = 8 black pixels.
        for (int y = 3; y <= image.height() / 2 - 5; ++y)
            black += image.pixelColor(x, y) == QColor(Qt::black);
        if (range.first == -range.second)
            EXPECT_EQ(image.height() / 2 - 5 - 3 + 1, black);
        else
            EXPECT_EQ(0, black);
    }
}

// Stepping starts from 20. Shift+Up and the page keys take ten steps, so whole numbers go to 30 or
// 10, and decimals, whose step is 0.01, go to 20.1. A typed 150 is brought back to the top of the
// range, 100.
TEST(SliderControlTest, TypedNumbersCommitOnFocusLossAndReturnAndStepKeysStep) {
    struct Case {
        bool integer;
        const char* typed;
        // Key_Tab stands for leaving the box: the focus is moved with setFocus and no Tab key is
        // sent.
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QVariant emitted;
        QString shown;
    } cases[] = {
        {true, "150", Qt::Key_Tab, Qt::NoModifier, QVariant(100), "100"},
        {true, "42", Qt::Key_Return, Qt::NoModifier, QVariant(42), "42"},
        {true, "", Qt::Key_Up, Qt::ShiftModifier, QVariant(30), "30"},
        {true, "", Qt::Key_PageDown, Qt::NoModifier, QVariant(10), "10"},
        {false, "", Qt::Key_Up, Qt::NoModifier, QVariant(20.01), "20.01"},
        {false, "", Qt::Key_PageUp, Qt::NoModifier, QVariant(20.1), "20.10"},
    };
    for (const Case& c : cases) {
        auto* control = c.integer ? intSlider(0, 100) : doubleSlider(0, 100);
        auto* other = new QLineEdit;
        Shown shown = show(control);
        // Added after the window was shown, so it needs a show() of its own before it can take the
        // focus.
        other->setParent(shown.window.get());
        other->move(0, 40);
        other->show();
        control->SetValueWithKey(kSliderKey, 20);
        SliderEditBox* box = control->editBox();
        box->setFocus();
        ProtocolLog log(control);
        if (*c.typed) {
            // With the 20 selected, the typed digits replace it and are not inserted next to it.
            box->selectAll();
            QTest::keyClicks(box, c.typed);
            EXPECT_EQ(QString(), log.sequence()) << "typing alone reports nothing";
        }
        if (c.key == Qt::Key_Tab)
            other->setFocus();
        else
            QTest::keyClick(box, c.key, c.modifiers);
        EXPECT_EQ(QStringLiteral("VU"), log.sequence()) << c.typed << " " << c.key;
        // 20.01 lies between two handle positions, which are 0.1 apart on this range, so the
        // number must not be rounded to the handle.
        EXPECT_NEAR(c.emitted.toDouble(), log.last.toDouble(), 1e-9);
        EXPECT_EQ(c.emitted.userType(), log.last.userType());
        EXPECT_EQ(c.shown, box->text());
    }
}

TEST(SliderEditBoxTest, RefusedTextShowsAndEmitsTheStoredValueAgain) {
    test::ensureControlsApplication();
    SliderEditBox box;
    box.setIntRange(0, 100);
    box.setIntValue(7);
    QList<int> emitted;
    // valueChanged exists for int and for double, so the wanted overload has to be named.
    QObject::connect(&box, qOverload<int>(&SliderEditBox::valueChanged), [&](int v) { emitted << v; });
    // Empty text holds no number, so the commit falls back to the stored 7.
    box.setText(QString());
    box.commitText();
    EXPECT_EQ(QList<int>{7}, emitted);
    EXPECT_EQ(QStringLiteral("7"), box.text());
    // At the top, Up emits the top again.
    box.setIntValue(100);
    QTest::keyClick(&box, Qt::Key_Up);
    EXPECT_EQ((QList<int>{7, 100}), emitted);

    SliderEditBox d;
    d.setDoubleRange(0, 100);
    QString text = QStringLiteral("100.5");
    int pos = 0;
    // 100.5 is above the range and 1.234 has a third decimal. Both are rejected outright and not
    // treated as unfinished input.
    EXPECT_EQ(QValidator::Invalid, d.validator()->validate(text, pos));
    text = QStringLiteral("1.234");
    EXPECT_EQ(QValidator::Invalid, d.validator()->validate(text, pos));
    // A change below 0.01 is stored without a report.
    QList<double> doubles;
    QObject::connect(&d, qOverload<double>(&SliderEditBox::valueChanged), [&](double v) { doubles << v; });
    // The box shows 0.35 for the stored 0.3456, a gap of 0.0044, so the commit counts as no
    // change.
    d.setDoubleValue(0.3456);
    d.commitText();
    EXPECT_TRUE(doubles.isEmpty());
    EXPECT_EQ(QStringLiteral("0.35"), d.text());
}

TEST(SliderEditBoxTest, TheWindowCanCommitTheFocusedBoxBeforeAShortcut) {
    auto* control = intSlider(0, 100);
    Shown shown = show(control);
    control->SetValueWithKey(kSliderKey, 20);
    control->editBox()->setFocus();
    ProtocolLog log(control);
    control->editBox()->selectAll();
    QTest::keyClicks(control->editBox(), "64");
    // Nothing has taken the focus away, so the typed 64 is still uncommitted. The static call
    // finds the focused box by itself and commits it as a focus loss would.
    SliderEditBox::commitFocusedBox();
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    EXPECT_EQ(64, log.last.toInt());
}

} // namespace
} // namespace lustrane
