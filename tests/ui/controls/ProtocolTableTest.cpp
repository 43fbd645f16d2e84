/*
 * Runs one shared protocol test over a table of parameter controls. Each row supplies a factory, a
 * value to push and a user gesture; the test shows the control in a fresh window, pushes the
 * value, pushes values under a key that is not its own, then performs the gesture. Pushes must
 * stay silent, while a gesture must report at least one value and close with a single undo step.
 * Putting a control under the protocol takes only another row.
 */
#include "ControlsTestSupport.h"

#include "filter/ParameterKeys.h"
#include "filter/values/FourCC.h"
#include "ui/controls/BevelEditorControl.h"
#include "ui/controls/ChoiceControls.h"
#include "ui/controls/ColorControl.h"
#include "ui/controls/ColorGradientControl.h"
#include "ui/controls/FilterSwitchControl.h"
#include "ui/controls/LightingControl.h"
#include "ui/controls/MultiModeSliderControl.h"
#include "ui/controls/RadioGroupControl.h"
#include "ui/controls/RotationControl.h"
#include "ui/controls/SliderControl.h"
#include "ui/controls/widgets/SliderEditBox.h"
#include "ui/controls/widgets/SliderScaler.h"
#include "ui/controls/widgets/VTColorDialog.h"
#include "ui/inpreview/ExtrudeInPreviewControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGraphicsView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace lustrane {
namespace {

// The test uses this key plus one as the foreign key, so no control in the table may answer to
// 5006.
constexpr int kProtocolKey = 5005;

// The test relies on three things in a row: make returns a new control without a parent, pushed is
// readable by that control, and gesture changes the pushed value through exactly one undo step.
struct Row {
    const char* name;
    std::function<ParameterControl*()> make;
    QVariant pushed;
    // A user gesture on the shown control, within a window that has the focus.
    std::function<void(ParameterControl*, QWidget* window)> gesture;
};

// Turns a fraction of the slider's width into a point at half its height: 0.3 of a 200 pixel
// slider gives x = 60. The cast is unchecked, so only rows that make a SliderControl may call it.
QPoint sliderPoint(ParameterControl* control, double fraction) {
    auto* slider = static_cast<SliderControl*>(control)->slider();
    return QPoint(int(slider->width() * fraction), slider->height() / 2);
}

// The table is built on the first call and kept. It holds factories instead of controls, so no
// widget exists until the test asks for one.
const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"integer slider, drag", [] { return new IntSliderControl(kProtocolKey, "Size", "tip", 0, 100, 0); },
         20,
         [](ParameterControl* c, QWidget*) {
             // A drag may report many values on the way, yet has to end in one undo step.
             auto* slider = static_cast<SliderControl*>(c)->slider();
             test::drag(slider, sliderPoint(c, 0.3), sliderPoint(c, 0.7));
         }},
        {"double slider, step key",
         [] { return new DoubleSliderControl(kProtocolKey, "Size", "tip", 0.0, 10.0, 0); }, 2.5,
         [](ParameterControl* c, QWidget*) {
             auto* box = static_cast<SliderControl*>(c)->editBox();
             // Keys act on the focused box, so focus is set before the step key is sent.
             box->setFocus();
             QTest::keyClick(box, Qt::Key_Up);
         }},
        {"size slider, typed commit",
         [] {
             // One set of limits for each scaling mode, keyed by the mode's code. The number after
             // the space in a pushed size text is such a code: 1179869540 is "FSad" read as a
             // 32-bit number, so the row starts at 10 in that mode.
             std::map<int, SliderSettings> settings = {
                 {fourCC("FSad"), SliderSettings("Size", "tip", 0, 100, 0, 0, 0.01, false, 0)},
                 {fourCC("FSfx"), SliderSettings("Size", "tip", 0, 500, 0, 0, 1, true, 0)}};
             return new MultiModeSliderControl(kProtocolKey, settings,
                                               std::make_shared<ModeBasedSliderScaler>(kProtocolKey));
         },
         QStringLiteral("10 1179869540"),
         [](ParameterControl* c, QWidget*) {
             auto* box = static_cast<SliderControl*>(c)->editBox();
             box->setFocus();
             // Selecting the old text first makes the typed digits replace it, giving 42 and not a
             // mix with the pushed 10.
             box->selectAll();
             QTest::keyClicks(box, "42");
             QTest::keyClick(box, Qt::Key_Return);
         }},
        {"list box, pick",
         [] {
             auto* list = new ListBoxControl(kProtocolKey, "Kind", "tip");
             // Two entries are needed: the push selects the first, which leaves Key_Down a next
             // one to move to.
             list->AddItem(fourCC("aaaa"), "A");
             list->AddItem(fourCC("bbbb"), "B");
             return list;
         },
         fourCC("aaaa"),
         [](ParameterControl* c, QWidget*) {
             QComboBox* combo = static_cast<ListBoxControl*>(c)->comboBox();
             combo->setFocus();
             QTest::keyClick(combo, Qt::Key_Down);
             // A keyboard step changes the entry and activates it, as a pick in the list does.
         }},
        {"check box, click", [] { return new CheckboxControl(kProtocolKey, "Seamless", "tip"); }, false,
         [](ParameterControl* c, QWidget*) {
             QCheckBox* box = static_cast<CheckboxControl*>(c)->checkBox();
             // Qt toggles a check box only for clicks on its indicator or label, so the click
             // lands near the left edge, not in the middle of a box that may be stretched wide.
             QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
         }},
        {"random seed, button", [] { return new RandomSeedControl(kProtocolKey); }, 77,
         [](ParameterControl* c, QWidget*) {
             QTest::mouseClick(static_cast<RandomSeedControl*>(c)->button(), Qt::LeftButton);
         }},
        {"radio group, click",
         [] {
             auto* group = new RadioGroupControl(kProtocolKey, "Mode", "tip", 2, 1);
             group->AddButton(1, "One", QString());
             // The push selects button 1, so the click on button 2 is a real change.
             group->AddButton(2, "Two", QString());
             return group;
         },
         1,
         [](ParameterControl* c, QWidget*) {
             QTest::mouseClick(static_cast<RadioGroupControl*>(c)->button(2), Qt::LeftButton);
         }},
        {"colour, dialog OK", [] { return new ColorControl(kProtocolKey, "Colour", "tip", true); },
         QStringLiteral("RGB: 0 255 255 "),
         [](ParameterControl* c, QWidget*) {
             // The click below opens a modal dialog and does not return until that closes. The
             // timer is therefore queued first and fires inside the dialog's own event loop. If no
             // colour dialog is active, the cast gives null and nothing is touched.
             QTimer::singleShot(0, [] {
                 if (auto* dialog = qobject_cast<VTColorDialog*>(QApplication::activeModalWidget())) {
                     // The pushed colour has green at 255, so 100 makes the accepted colour differ
                     // from it.
                     dialog->panel()->green->setValue(100);
                     dialog->okButton()->click();
                 }
             });
             test::click(static_cast<ColorControl*>(c)->swatch(), QPoint(4, 4));
         }},
        {"effect switcher, click",
         [] {
             return new FilterSwitchControl(kProtocolKey, "Effect",
                                            "Choose the effect you would like to use");
         },
         codes::BrickWall,
         [](ParameterControl* c, QWidget*) {
             auto* control = static_cast<FilterSwitchControl*>(c);
             control->popup()->ageHide(1000);
             test::sendMouse(control, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton,
                             Qt::LeftButton);
             QListWidget* list = control->popup()->lists().back();
             QListWidgetItem* wood = list->item(list->count() - 1);
             // Item views take mouse events on their viewport, and visualItemRect is in viewport
             // coordinates, so the click goes there and not to the list itself.
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(wood).center());
             // The popup may stay up for a while after the pick, so the gesture waits up to five
             // seconds for it to go before the row's window is destroyed.
             test::waitFor([&] { return !control->popup()->isShown(); }, 5000);
         }},
        {"rotation dial, drag", [] { return new RotationControl(kProtocolKey, "Angle", "tip", false); }, 30,
         [](ParameterControl* c, QWidget*) {
             QWidget* dial = static_cast<RotationControl*>(c)->dial();
             // Moves the real cursor as well as sending the event, so code reading either position
             // sees the same point. The global point is mapped into the receiver's own
             // coordinates.
             auto send = [&](QWidget* to, QEvent::Type type, QPoint global, Qt::MouseButton b,
                             Qt::MouseButtons held) {
                 QCursor::setPos(global);
                 QMouseEvent event(type, to->mapFromGlobal(global), global, b, held, Qt::NoModifier);
                 QApplication::sendEvent(to, &event);
             };
             // The dial turns about (27, 27) in its own coordinates. With y growing downwards the
             // press is at 0 degrees, the move at 90 and the release at 180.
             const QPoint pivot = dial->mapToGlobal(QPoint(27, 27));
             send(dial, QEvent::MouseButtonPress, pivot + QPoint(10, 0), Qt::LeftButton, Qt::LeftButton);
             // Sent to the control and not to the dial: a drag, once begun, follows the pointer
             // over other widgets too.
             send(c, QEvent::MouseMove, pivot + QPoint(0, -10), Qt::NoButton, Qt::LeftButton);
             send(c, QEvent::MouseButtonRelease, pivot + QPoint(-10, 0), Qt::LeftButton, Qt::NoButton);
         }},
        {"lighting ball, drag", [] { return new LightingControl(kProtocolKey, true, 0.0); },
         QStringLiteral("135 45 80 50 RGB: 255 255 255 "),
         [](ParameterControl* c, QWidget*) {
             test::drag(static_cast<LightingControl*>(c)->ball(), QPoint(20, 20), QPoint(40, 30));
         }},
        {"gradient strip, new stop", [] { return new ColorGradientControl(kProtocolKey); },
         QStringLiteral("ColorStops: 1 0 32768 0 0 0 255 0 0 |OpacityStops: 1 0 32768 65536 |0"),
         [](ParameterControl* c, QWidget*) {
             auto* view = static_cast<ColorGradientControl*>(c)->view();
             // Mapped from scene coordinates, so the point hits the same spot on the strip however
             // the view is scrolled or scaled.
             const QPoint at = view->mapFromScene(QPointF(100, 50));
             // A move with no button held comes before the press, as when a real pointer arrives
             // over the strip.
             test::sendMouse(view->viewport(), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
             test::drag(view->viewport(), at, at + QPoint(20, 0));
         }},
        {"bevel canvas, click", [] { return new BevelEditorControl(kProtocolKey); },
         QStringLiteral("CustomCurve: 3 0 1 0 0.5 0.66 0 1 0 0 1650676785 1650611504"),
         [](ParameterControl* c, QWidget*) {
             QWidget* canvas = static_cast<BevelEditorControl*>(c)->canvas();
             const QPoint at(canvas->width() / 4, canvas->height() / 2);
             // Starts a quarter across and halfway down, taken from the canvas size so that it
             // stays inside at any layout, and moves far enough to count as a drag.
             test::drag(canvas, at, at + QPoint(10, -10));
         }},
        {"backlight handle's page, dial drag",
         [] { return new ExtrudeInPreviewControl(nullptr, kProtocolKey, fourCC("lubL")); },
         QStringLiteral("90|10 1179869540"),
         [](ParameterControl* c, QWidget*) {
             // The dial belongs to a rotation control nested in the page, yet the value has to be
             // reported by the page under its own key. The pushed text holds a direction and a
             // size with its mode.
             QWidget* dial = static_cast<ExtrudeInPreviewControl*>(c)->rotationControl()->dial();
             auto send = [&](QWidget* to, QEvent::Type type, QPoint global, Qt::MouseButtons held) {
                 QCursor::setPos(global);
                 QMouseEvent event(type, to->mapFromGlobal(global), global, Qt::LeftButton, held,
                                   Qt::NoModifier);
                 QApplication::sendEvent(to, &event);
             };
             const QPoint pivot = dial->mapToGlobal(QPoint(27, 27));
             send(dial, QEvent::MouseButtonPress, pivot + QPoint(10, 0), Qt::LeftButton);
             // Here the pointer goes below the pivot, so the angles run 0, 270 and 180 degrees.
             send(c, QEvent::MouseMove, pivot + QPoint(0, 10), Qt::LeftButton);
             send(c, QEvent::MouseButtonRelease, pivot + QPoint(-10, 0), Qt::NoButton);
         }},
    };
    return table;
}

TEST(ProtocolTableTest, PushesAreSilentForeignKeysIgnoredAndAGestureIsOneStep) {
    test::ControlsHost host;
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        // A fresh window for each row. The control becomes its child and is deleted with it at the
        // end of the pass, after the spies and the log declared later have gone.
        QWidget window;
        ParameterControl* control = row.make();
        control->setParent(&window);
        // Gestures compute their points from widget sizes, so the control needs its geometry
        // before it is shown.
        control->setGeometry(0, 0, 320, 90);
        window.resize(320, 90);
        window.show();
        // Key presses and focus changes need an active, exposed window; without one the keyboard
        // rows would report nothing.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(QVector<int>{kProtocolKey}, control->GetKeys());

        // The string form finds the signals by name at run time, which works through the base
        // pointer for signals that each control declares itself. A missing one leaves the spy
        // invalid.
        QSignalSpy values(control, SIGNAL(ValueChanged(int, QVariant)));
        QSignalSpy steps(control, SIGNAL(AddUndoStep()));
        ASSERT_TRUE(steps.isValid()) << "every control declares AddUndoStep()";
        test::ProtocolLog log(control);

        control->SetValueWithKey(kProtocolKey, row.pushed);
        QApplication::processEvents();
        // Taken after pending events have run, so that a late repaint from the push is not
        // mistaken for an effect of the foreign key.
        const QImage shown = control->grab().toImage();
        // A text and a number are both tried, since a control might ignore one merely because it
        // cannot read that type.
        control->SetValueWithKey(kProtocolKey + 1, QStringLiteral("RGB: 1 2 3 "));
        control->SetValueWithKey(kProtocolKey + 1, 12345);
        QApplication::processEvents();
        EXPECT_EQ(shown, control->grab().toImage()) << "a foreign key changes nothing";
        EXPECT_EQ(0, values.count());
        EXPECT_EQ(0, steps.count());
        EXPECT_TRUE(log.unreadable.isEmpty());

        row.gesture(control, &window);
        QApplication::processEvents();
        // Asserted, not just expected, because the checks below read the first and last entries
        // and would fail on empty lists.
        ASSERT_GE(values.count(), 1);
        EXPECT_EQ(1, steps.count());
        // The undo step has to follow the final value; if it came earlier, the recorded state
        // would miss the end of the gesture.
        EXPECT_EQ(QStringLiteral("U"), log.events.last()) << log.sequence();
        EXPECT_EQ(QStringLiteral("V"), log.events.first()) << log.sequence();
        EXPECT_EQ(kProtocolKey, values.last().at(0).toInt());
    }
}

} // namespace
} // namespace lustrane
