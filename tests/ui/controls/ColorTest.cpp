/*
 * Follows a colour through its forms: the text that is pushed and reported, the VTColor record in
 * one of several colour spaces, and the QColor that is drawn. The control tests check its menu,
 * swatch dialog and eyedropper, each of which must end in one V and one U in the ProtocolLog,
 * while pushes and cancelled edits log neither. The dialog tests check what comes back after OK or
 * Cancel and what is written to the settings. The colour history and the picker component are kept
 * in QSettings, so ColorFixture clears them first.
 */
#include "ControlsTestSupport.h"

#include "filter/values/VTColorText.h"
#include "ui/controls/ColorControl.h"
#include "ui/controls/widgets/VTColorDialog.h"
#include "ui/controls/widgets/VTColorQt.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace lustrane {
namespace {

using test::ControlsHost;
using test::ProtocolLog;

constexpr int kColorKey = 3003;

QString rgbText(const QColor& c) {
    return QStringLiteral("%1 %2 %3 %4").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

TEST(ColorRecordTest, DisplayColoursGoThroughTheHostForEverySpace) {
    ControlsHost host;
    struct Case {
        // A row gives a colour in its own space and the RGBA expected after conversion. The alpha
        // is 255 in each row, even where the fourth component is 0, so that component is not an
        // opacity. A default VTColor is the grey 192, which the other tests rely on as the
        // fallback.
        VTColor color;
        QString rgba;
    } cases[] = {
        {VTColor(), "192 192 192 255"},
        {VTColor(VTColor::HSB, 180, 255, 255, 0), "0 255 255 255"},
        {VTColor(VTColor::Gray, 100, 0, 0, 0), "100 100 100 255"},
        {VTColor(VTColor::Lab, 255, 128, 128, 0), "254 255 254 255"},
        {VTColor(VTColor::CMYK, 0, 255, 255, 0), "255 0 0 255"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rgba, rgbText(toQColor(c.color))) << colorToString(c.color);
        EXPECT_EQ(c.rgba, rgbText(opaqueQColor(c.color)));
        uchar r = 0, g = 0, b = 0;
        // getRgb returns no alpha; QColor fills in 255, so its result can be compared with the
        // same text.
        getRgb(c.color, r, g, b);
        EXPECT_EQ(c.rgba, rgbText(QColor(r, g, b)));
    }
    // The alpha of 9 is dropped on the way back, as a colour record holds none.
    EXPECT_EQ(VTColor::fromRgb(1, 2, 3), fromQColor(QColor(1, 2, 3, 9)));
}

TEST(ColorRecordTest, PushedTextsAreReadStrictly) {
    // Reading is exact about the case of the space name and about the number of components: RGB
    // needs three, while Gray needs one and leaves the others at the default 192. A hue of 400 is
    // read as it stands, because keeping components in range is the separate job of
    // clampColorToSpace.
    struct Case {
        QVariant text;
        bool readable;
        VTColor color;
    } cases[] = {
        {QStringLiteral("RGB: 192 192 192 "), true, VTColor()},
        {QStringLiteral("HSB: 400 100 100 "), true, VTColor(VTColor::HSB, 400, 100, 100, 0)},
        {QStringLiteral("Gray: 7"), true, VTColor(VTColor::Gray, 7, 192, 192, 0)},
        {QStringLiteral("rgb: 1 2 3"), false, VTColor()},
        {QStringLiteral("RGB: x"), false, VTColor()},
        {QStringLiteral("RGB: 1 2"), false, VTColor()},
        {QStringLiteral(""), false, VTColor()},
        {QVariant(5), false, VTColor()},
    };
    for (const Case& c : cases) {
        // Starts from a colour that no case expects, so the test can tell that a failed read
        // overwrites it with the default instead of leaving it alone.
        VTColor out(VTColor::Lab, 1, 1, 1, 1);
        EXPECT_EQ(c.readable, readColorText(c.text, out)) << c.text.toString();
        EXPECT_EQ(c.color, out) << c.text.toString();
    }
    VTColor hsb(VTColor::HSB, 400, 100, 100, 0);
    clampColorToSpace(hsb);
    EXPECT_EQ(VTColor(VTColor::HSB, 359, 100, 100, 0), hsb);
}

struct ColorFixture {
    // The host is a member, so it is already built when this body opens the settings. Without the
    // removal, a colour picked or a component chosen by one test would be the starting state of
    // the next.
    ColorFixture() {
        QSettings().remove(QStringLiteral("ColorHistory"));
        QSettings().remove(QStringLiteral("Color Picker Component Id"));
    }
    ControlsHost host;
};

// Lists the menu in order with separators as "-", so that one comparison covers entries, grouping
// and order.
QStringList menuTexts(ColorControl& control) {
    QStringList texts;
    for (QAction* action : control.menu()->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

TEST(ColorControlTest, MenuOffersTheQuickChoicesAndTheHistory) {
    ColorFixture f;
    ColorControl with(kColorKey, "Colour", "tip", true), without(kColorKey, "Colour", "tip", false);
    // Foreground and background are the host's colours, 170 and 85 grey in this one, so the
    // control needs the context before those entries can be chosen.
    with.attach(f.host.context());
    const QStringList expected = {
        "Eyedropper", "-",        "Foreground Color", "Background Color", "-",         "Black",
        "White",      "-",        "History 0",        "History 1",        "History 2", "History 3",
        "History 4",  "History 5"};
    EXPECT_EQ(expected, menuTexts(with));
    // Without the eyedropper only its own entry is missing; the separator below it stays.
    EXPECT_EQ(expected.mid(1), menuTexts(without));

    ProtocolLog log(&with);
    struct Choice {
        const char* entry;
        VTColor color;
    } choices[] = {{"Foreground Color", VTColor::fromRgb(170, 170, 170)},
                   {"Background Color", VTColor::fromRgb(85, 85, 85)},
                   {"Black", VTColor::fromRgb(0, 0, 0)},
                   {"White", VTColor::fromRgb(255, 255, 255)}};
    for (const Choice& c : choices) {
        log.clear();
        for (QAction* action : with.menu()->actions())
            if (action->text() == QLatin1String(c.entry))
                action->trigger();
        EXPECT_EQ(QStringLiteral("VU"), log.sequence()) << c.entry;
        EXPECT_EQ(colorToString(c.color), log.last.toString()) << c.entry;
        EXPECT_EQ(c.color, with.color());
    }
    EXPECT_EQ(VTColor(), ColorControl::history()->at(0)) << "quick choices leave the history alone";
}

TEST(ColorControlTest, APickEntersTheSharedHistoryAndItsSettings) {
    ColorFixture f;
    ColorControl first(kColorKey, "A", "tip", true), second(kColorKey + 1, "B", "tip", true);
    ProtocolLog log(&first);
    const VTColor red = VTColor::fromRgb(255, 0, 0);
    // Stands in for a confirmed swatch dialog. Unlike the quick choices, such a pick goes to the
    // front of the history, which is shared by the controls and written to the settings at once;
    // the other five places still hold the default grey.
    emit first.swatch()->ColorPicked(red);
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    QSettings settings;
    EXPECT_EQ(QStringLiteral("RGB: 255 0 0 "), settings.value("ColorHistory/0").toString());
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(QStringLiteral("RGB: 192 192 192 "),
                  settings.value(QStringLiteral("ColorHistory/%1").arg(i)));
    // The other control sees it the next time its menu is built (a press on its button does it).
    second.buildMenu();
    QMenu* menu = second.menu();
    ASSERT_TRUE(menu);
    ProtocolLog other(&second);
    for (QAction* action : menu->actions())
        if (action->text() == QLatin1String("History 0"))
            action->trigger();
    EXPECT_EQ(colorToString(red), other.last.toString());
    EXPECT_EQ(QStringLiteral("RGB: 255 0 0 "), settings.value("ColorHistory/0").toString());
    EXPECT_EQ(QStringLiteral("RGB: 192 192 192 "), settings.value("ColorHistory/1").toString())
        << "choosing from the history does not move it";
}

TEST(ColorControlTest, PushesShowSilentlyAndUnreadableTextsAreReported) {
    ColorFixture f;
    ColorControl control(kColorKey, "Colour", "tip", true);
    ProtocolLog log(&control);
    control.SetValueWithKey(kColorKey, QStringLiteral("RGB: 1 2 3 "));
    control.SetValueWithKey(kColorKey + 5, QStringLiteral("RGB: 9 9 9 "));
    EXPECT_EQ(VTColor::fromRgb(1, 2, 3), control.color());
    for (const QVariant& bad :
         {QVariant(QStringLiteral("RGB: x")), QVariant(QStringLiteral("abc")), QVariant(7)}) {
        // A bad push does not keep the last good colour: the control goes back to the default. The
        // failures are logged as key and text, in the order they came.
        control.SetValueWithKey(kColorKey, bad);
        EXPECT_EQ(VTColor(), control.color()) << bad.toString();
    }
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_EQ((QStringList{"3003:RGB: x", "3003:abc", "3003:7"}), log.unreadable);
}

TEST(ColorControlTest, TheEyedropperPicksAScreenPixelAndEscapeCancels) {
    ColorFixture f;
    QWidget window;
    // The background is set by style sheet as well as by palette, and the control sits at the
    // lower edge, so the point (60, 40) shows nothing but this colour.
    window.setStyleSheet(QStringLiteral("background: rgb(10, 200, 30);"));
    window.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(10, 200, 30));
    window.setPalette(palette);
    window.resize(120, 120);
    window.move(50, 50);
    auto* control = new ColorControl(kColorKey, "Colour", "tip", true);
    control->setParent(&window);
    control->move(0, 90);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint inside = window.mapToGlobal(QPoint(60, 40));
    if (!screenPixel(inside).isValid())
        GTEST_SKIP() << "this platform cannot read the screen";
    ProtocolLog log(control);
    control->SetValueWithKey(kColorKey, QStringLiteral("RGB: 1 2 3 "));

    // Escape ends the mode and puts the colour back.
    QMetaObject::invokeMethod(control, "EyedropperSelected");
    ASSERT_TRUE(control->eyedropperActive());
    // The move matters: it gives the control a different colour to show, so Escape has something
    // to undo.
    test::sendMouse(&window, QEvent::MouseMove, QPoint(60, 40), Qt::NoButton, Qt::NoButton);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(control->eyedropperActive());
    EXPECT_EQ(VTColor::fromRgb(1, 2, 3), control->color());
    EXPECT_TRUE(log.events.isEmpty());
    // The mode changes the pointer for the whole application, so leaving it has to restore that
    // too.
    EXPECT_EQ(nullptr, QApplication::overrideCursor());

    // A release picks the pixel under it: one report, one step, and the history.
    QMetaObject::invokeMethod(control, "EyedropperSelected");
    test::sendMouse(&window, QEvent::MouseMove, QPoint(60, 40), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(log.events.isEmpty()) << "moving shows, it does not report";
    test::sendMouse(&window, QEvent::MouseButtonPress, QPoint(60, 40), Qt::LeftButton, Qt::LeftButton);
    test::sendMouse(&window, QEvent::MouseButtonRelease, QPoint(60, 40), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(control->eyedropperActive());
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    EXPECT_EQ(QStringLiteral("RGB: 10 200 30 "), log.last.toString());
    EXPECT_EQ(VTColor::fromRgb(10, 200, 30), ColorControl::history()->at(0));
}

// Presses a dialog button as soon as the modal dialog runs.
void whenDialogOpens(std::function<void(VTColorDialog*)> act) {
    // The dialog blocks its caller while it is open, so this must be called before the click that
    // opens it. The zero timer fires once the dialog's own event loop runs. The function object is
    // captured by copy because this call has returned by then, and if no such dialog is open
    // nothing happens.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<VTColorDialog*>(QApplication::activeModalWidget());
        if (dialog)
            act(dialog);
    });
}

TEST(ColorControlTest, TheSwatchDialogReportsOnOkAndNothingOnCancel) {
    ColorFixture f;
    ColorControl control(kColorKey, "Colour", "tip", true);
    control.show();
    control.SetValueWithKey(kColorKey, QStringLiteral("RGB: 0 255 255 "));
    ProtocolLog log(&control);
    whenDialogOpens([](VTColorDialog* dialog) { dialog->cancelButton()->click(); });
    // Returns only when the dialog has closed, so the timer set just before must close it.
    test::click(control.swatch(), QPoint(5, 5));
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_EQ(VTColor::fromRgb(0, 255, 255), control.color());
    whenDialogOpens([](VTColorDialog* dialog) {
        dialog->panel()->red->setValue(200);
        dialog->okButton()->click();
    });
    test::click(control.swatch(), QPoint(5, 5));
    EXPECT_EQ(QStringLiteral("VU"), log.sequence());
    // Only red was edited in the dialog; green and blue keep the 255 that was pushed before.
    EXPECT_EQ(QStringLiteral("RGB: 200 255 255 "), log.last.toString());
}

TEST(ColorDialogTest, ShowsTheColourInEveryEditorAndReturnsIt) {
    ColorFixture f;
    VTColorDialog dialog(VTColor::fromRgb(0, 255, 255));
    EXPECT_EQ(QStringLiteral("Select Color"), dialog.windowTitle());
    VTColorShower* p = dialog.panel();
    EXPECT_EQ(180, p->hue->value());
    EXPECT_EQ(100, p->saturation->value());
    EXPECT_EQ(100, p->brightness->value());
    EXPECT_EQ((QList<int>{0, 255, 255}), (QList<int>{p->red->value(), p->green->value(), p->blue->value()}));
    EXPECT_EQ(QStringLiteral("00 ff ff"), p->hex->text());
    EXPECT_EQ(nullptr, p->cmyk[0]) << "no CMYK column standalone";
    EXPECT_TRUE(p->radio(2)->isChecked());
    dialog.done(QDialog::Accepted);
    EXPECT_FALSE(dialog.wasRejected());
    EXPECT_EQ(VTColor::fromRgb(0, 255, 255), dialog.chosenColor());
    EXPECT_EQ(2, QSettings().value("Color Picker Component Id").toInt()) << "written on OK, changed or not";

    VTColorDialog grey(VTColor::fromRgb(90, 90, 90));
    // A grey has no hue, for which QColor gives -1; the editor shows 0 instead.
    EXPECT_EQ(0, grey.panel()->hue->value());
    // A saturation typed as 50 % stands for 127 and shows 50 again.
    grey.panel()->saturation->setValue(50);
    // 50 percent of 255 is 127.5, stored as 127. Back in percent that is 49.8, so the display must
    // round, or the number just typed would change to 49.
    EXPECT_EQ(127, grey.panel()->currentColor().hsvSaturation());
    EXPECT_EQ(50, grey.panel()->saturation->value());
}

TEST(ColorDialogTest, CancelKeepsTheOriginalAndWritesNothing) {
    ColorFixture f;
    const VTColor cmyk(VTColor::CMYK, 10, 20, 30, 40);
    VTColorDialog dialog(cmyk);
    // Changes both the component and the colour, so Cancel has two things to discard.
    dialog.panel()->radio(4)->setChecked(true);
    dialog.panel()->red->setValue(7);
    dialog.done(QDialog::Rejected);
    EXPECT_TRUE(dialog.wasRejected());
    EXPECT_EQ(cmyk, dialog.chosenColor());
    EXPECT_FALSE(QSettings().contains("Color Picker Component Id"));

    VTColorDialog untouched(cmyk);
    untouched.done(QDialog::Accepted);
    // The panel works with RGB editors, and a trip through them could alter the CMYK numbers, so
    // an unedited colour must be returned as the original record.
    EXPECT_EQ(cmyk, untouched.chosenColor()) << "a CMYK colour comes back as it went in";
    EXPECT_EQ(2, QSettings().value("Color Picker Component Id", -1).toInt()) << "Cancel stored no 4 before";
}

TEST(ColorDialogTest, AHexColourAppliesOnlyWithAllSixDigits) {
    ColorFixture f;
    VTColorDialog dialog(VTColor::fromRgb(255, 128, 0));
    VTColorShower* p = dialog.panel();
    p->hex->setFocus();
    // The text is passed in the grouped form the field shows, pairs separated by blanks, so the
    // blanks must not count as digits.
    p->RawHexEdited(QStringLiteral("ff 80 0"));
    EXPECT_EQ(VTColor::fromRgb(255, 128, 0), dialog.chosenColor()) << "five digits change nothing";
    p->RawHexEdited(QStringLiteral(""));
    EXPECT_EQ(VTColor::fromRgb(255, 128, 0), dialog.chosenColor());
    p->RawHexEdited(QStringLiteral("12 34 56"));
    EXPECT_EQ(VTColor::fromRgb(0x12, 0x34, 0x56), dialog.chosenColor());
    EXPECT_EQ(0x12, p->red->value());
}

TEST(ColorDialogTest, AStoredComponentOutsideTheSixReadsAsTheDefault) {
    ColorFixture f;
    QSettings().setValue("Color Picker Component Id", 7);
    VTColorDialog dialog(VTColor::fromRgb(0, 255, 255));
    EXPECT_TRUE(dialog.panel()->radio(2)->isChecked());
    // Component 2, the default, is the HSV value. The field and the radio buttons must fall back
    // together, or they would show different planes.
    EXPECT_EQ(HSV_V, dialog.field()->dominantComponent());
    // A pick in the strip hands the panel a real colour, not black.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    test::sendMouse(dialog.strip(), QEvent::MouseButtonPress, QPoint(10, 40), Qt::LeftButton, Qt::LeftButton);
    dialog.done(QDialog::Accepted);
    const VTColor picked = dialog.chosenColor();
    EXPECT_NE(VTColor::fromRgb(0, 0, 0), picked);
    EXPECT_EQ(0, picked.components[0]) << "still a cyan, a little darker";
    // Changing only the brightness scales green and blue alike and leaves red at 0.
    EXPECT_EQ(picked.components[1], picked.components[2]);
    // OK also replaces the stored 7 with the component really in use.
    EXPECT_EQ(2, QSettings().value("Color Picker Component Id").toInt());
}

TEST(ColorFieldTest, TheGradientIsRebuiltOnlyWhenWhatItShowsChanges) {
    ColorFixture f;
    VTColorDialog dialog(VTColor::fromRgb(200, 40, 40));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    VTColorPicker* field = dialog.field();
    // repaint draws at once, unlike update, so the build count can be read on the next line. The
    // same holds for the repaints below.
    field->repaint();
    const int builds = field->gradientBuilds();
    EXPECT_GE(builds, 1);
    const QRect r = field->contentsRect();
    QList<VTColorComponentValue> reported;
    QObject::connect(field, &VTColorPicker::newNonDominantValues,
                     [&](VTColorComponentValue first, VTColorComponentValue) { reported << first; });
    test::drag(field, r.topLeft() + QPoint(10, 10), r.topLeft() + QPoint(200, 150), 8);
    field->repaint();
    EXPECT_EQ(builds, field->gradientBuilds()) << "a marker drag reuses the gradient";
    ASSERT_FALSE(reported.isEmpty());
    // Far right is 360 for the hue; the field's corners are the ranges' ends.
    test::sendMouse(field, QEvent::MouseButtonPress, r.topLeft() + QPoint(500, -20), Qt::LeftButton,
                    Qt::LeftButton);
    EXPECT_EQ(360.0f, field->firstValue());
    EXPECT_EQ(255.0f, field->secondValue());
    dialog.panel()->brightness->setValue(30);
    field->repaint();
    EXPECT_EQ(builds + 1, field->gradientBuilds()) << "a new dominant value draws a new plane";
    // Another dominant component changes which plane is shown, so this costs one more build even
    // though the colour was not edited.
    dialog.panel()->radio(3)->setChecked(true);
    field->repaint();
    EXPECT_EQ(builds + 2, field->gradientBuilds());
    dialog.done(QDialog::Rejected);
}

} // namespace
} // namespace lustrane
