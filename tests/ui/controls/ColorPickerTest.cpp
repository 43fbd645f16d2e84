/*
 * Checks the parts of the colour dialog by position and by arithmetic: the strip for the dominant
 * component, the two-dimensional field for the other two, and the panel of number and hex editors.
 * The pickers are tested alone, with mouse events sent straight to them, so points outside a
 * widget can be tried as well. The dialogs are never run modally: the tests edit the panel, call
 * done() and read chosenColor().
 */
#include "ControlsTestSupport.h"

#include "ui/controls/widgets/VTColorDialog.h"

#include "ui/controls/widgets/VTColorPickers.h"
#include <QApplication>
#include <QLineEdit>

#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace lustrane {
namespace {

TEST(ColorStripTest, RowsMapOntoTheWholeRangeAndTheHueReportsDegrees) {
    test::ensureControlsApplication();
    VTColorLuminancePicker strip;
    strip.resize(30, 262);
    QList<int> reported;
    QList<QColor> colours;
    QObject::connect(&strip, &VTColorLuminancePicker::newDominantValue, [&](int v) { reported << v; });
    QObject::connect(&strip, &VTColorLuminancePicker::newColor, [&](const QColor& c) { colours << c; });
    // Rows 6 to 255 span the values 255 down to 0, and rows beyond them count as the nearest end.
    // The value fits 255 less the whole part of (row - 6) * 255 / 249: for row 130 that is 126.98,
    // cut to 126, so 129.
    struct Case {
        int row, value;
    } cases[] = {{6, 255}, {255, 0}, {0, 255}, {300, 0}, {130, 129}};
    for (const Case& c : cases) {
        test::sendMouse(&strip, QEvent::MouseButtonPress, QPoint(10, c.row), Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(c.value, strip.dominantValue()) << c.row;
    }
    // The same top row now reports 360: for the hue the signal carries degrees, not the 0 to 255
    // scale used for the other components.
    strip.setDominantColorComponent(HSV_H);
    test::sendMouse(&strip, QEvent::MouseButtonPress, QPoint(10, 6), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(360, reported.last());
    // Outside the six components the strip reports its raw value and no colour.
    strip.setDominantColorComponent(DominantComponentId(7));
    test::sendMouse(&strip, QEvent::MouseButtonPress, QPoint(10, 255), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(0, reported.last());
    EXPECT_FALSE(colours.last().isValid());
}

TEST(ColorFieldTest, EdgesGiveTheEndsOfBothAxes) {
    test::ensureControlsApplication();
    VTColorPicker field;
    field.resize(field.sizeHint());
    const QRect r = field.contentsRect();
    ASSERT_EQ(QSize(260, 260), r.size());
    struct Case {
        DominantComponentId dominant;
        QPoint at;
        float first, second;
    } cases[] = {{RGB_R, r.topLeft(), 0, 255},
                 {RGB_R, r.bottomRight(), 255, 0},
                 {HSV_V, r.bottomRight() + QPoint(40, 40), 360, 0},
                 {HSV_H, r.topLeft() - QPoint(40, 40), 0, 255}};
    for (const Case& c : cases) {
        field.setDominantColorComponent(c.dominant);
        test::sendMouse(&field, QEvent::MouseButtonPress, c.at, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(c.first, field.firstValue());
        EXPECT_EQ(c.second, field.secondValue());
    }
    // A press that changes nothing still reports the pair.
    QSignalSpy spy(&field, &VTColorPicker::newNonDominantValues);
    // Repeats the position of the last case, so both values stay as they are and only the report
    // is under test.
    test::sendMouse(&field, QEvent::MouseButtonPress, r.topLeft() - QPoint(40, 40), Qt::LeftButton,
                    Qt::LeftButton);
    EXPECT_EQ(1, spy.count());
}

// A host adapter inside an image editor: not batch-capable, so the dialog shows CMYK.
class EditorHost : public StandaloneHostAdapter {
public:
    bool isBatchCapable() override { return false; }
};

TEST(ColorDialogTest, InsideAnImageEditorCmykEditsDecideTheResult) {
    test::ControlsHost host(300, 400, std::make_unique<EditorHost>());
    // The dialog stores the chosen component in the settings, which outlive a test, so it is
    // removed to start from the default.
    QSettings().remove("Color Picker Component Id");
    VTColorDialog dialog(VTColor::fromRgb(255, 0, 0), nullptr, host.context());
    VTColorShower* p = dialog.panel();
    ASSERT_TRUE(p->cmyk[0]);
    // Full ink is the component 0, no ink 255.
    p->cmyk[0]->setValue(100);
    p->cmyk[1]->setValue(0);
    p->cmyk[2]->setValue(50);
    p->cmyk[3]->setValue(0);
    dialog.done(QDialog::Accepted);
    // Half ink is 127.5 on the 0 to 255 scale and is stored as 128. Because the last edits were
    // made in the CMYK editors, the result stays in CMYK instead of being converted to RGB.
    EXPECT_EQ(VTColor(VTColor::CMYK, 0, 255, 128, 255), dialog.chosenColor());

    VTColorDialog again(VTColor::fromRgb(255, 0, 0), nullptr, host.context());
    again.panel()->cmyk[1]->setValue(30);
    again.panel()->green->setValue(9);
    again.done(QDialog::Accepted);
    EXPECT_EQ(VTColor::VTColor::RGB, again.chosenColor().space) << "a later RGB edit gives RGB";
}

TEST(ColorDialogTest, TheHexFieldShowsItsWholeText) {
    test::ControlsHost host;
    const QFont original = QApplication::font();
    for (const int size : {9, 12, 16}) {
        // The application font is shared by all widgets of the process. It is set before the
        // dialog is built, so the dialog is laid out with it, and is put back after the loop. The
        // checks inside are EXPECT, not ASSERT, so that a failure cannot leave the test before
        // that.
        QFont font = original;
        font.setPointSize(size);
        QApplication::setFont(font);
        VTColorDialog dialog(VTColor::fromRgb(0xdd, 0xdd, 0xdd));
        dialog.show();
        QCoreApplication::processEvents();
        QLineEdit* hex = dialog.panel()->hex;
        for (const QString& text :
             {QStringLiteral("dddddd"), QStringLiteral("000000"), QStringLiteral("fafafa")}) {
            hex->setText(text);
            // displayText is what the field really draws, which may be wider than the six digits
            // set above.
            const int needed = QFontMetrics(hex->font()).horizontalAdvance(hex->displayText());
            const QMargins m = hex->textMargins();
            // QLineEdit keeps two pixels each side of its text.
            EXPECT_LE(needed + 4, hex->contentsRect().width() - m.left() - m.right())
                << "font " << size << " text " << hex->displayText().toStdString();
        }
    }
    QApplication::setFont(original);
}

TEST(ColorDialogTest, TheLowerHalfOfTheSwatchRevertsToTheOriginal) {
    test::ControlsHost host;
    const VTColor original = VTColor::fromRgb(10, 20, 30);
    VTColorDialog dialog(original);
    VTColorShower* p = dialog.panel();
    p->red->setValue(200);
    VTColorShowLabel* swatch = p->swatch();
    const QRect r = swatch->contentsRect();
    // The two clicks are 3 pixels inside the top and bottom edges, well away from the dividing
    // line. Only red was edited, so going from 200 back to 10 is enough to show the revert.
    test::click(swatch, QPoint(r.center().x(), r.top() + 3));
    EXPECT_EQ(200, p->red->value()) << "the upper half does not revert";
    test::click(swatch, QPoint(r.center().x(), r.bottom() - 3));
    EXPECT_EQ(10, p->red->value());
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(original, dialog.chosenColor());
}

} // namespace
} // namespace lustrane
