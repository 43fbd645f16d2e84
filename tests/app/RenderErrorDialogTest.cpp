/*
 * Tests a blocking modal error box from inside its own event loop. A zero-delay timer is queued
 * before the box opens, so it fires once the box is running, copies title, texts and layout into
 * plain fields and clicks OK to let the blocking call return. The expectations then look at those
 * copies.
 */
#include "app/RenderErrorDialog.h"
#include "TestApplication.h"
#include "render/delegates/RenderErrorReport.h"

#include <QApplication>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace lustrane::test {
namespace {

// Reads the modal dialog once it shows, then presses its OK.
struct DialogReader {
    bool shown = false;
    QString title, button, text;
    bool buttonBelowText = false;
    bool buttonAtTheRight = false;

    void readWhenShown() {
        // Queue this before opening the box, because the opening call does not return until OK is
        // pressed. A failed ASSERT leaves only the lambda, so shown stays false for the test to
        // see.
        QTimer::singleShot(0, [this] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            auto* ok = dialog->findChild<QPushButton*>("OKButton");
            auto* edit = dialog->findChild<QTextEdit*>();
            ASSERT_NE(ok, nullptr);
            ASSERT_NE(edit, nullptr);
            shown = true;
            title = dialog->windowTitle();
            button = ok->text();
            text = edit->toPlainText();
            // Both boxes are mapped into the dialog's coordinates, as each widget's own position
            // is relative to its parent.
            const QRect okBox(ok->mapTo(dialog, QPoint(0, 0)), ok->size());
            const QRect textBox(edit->mapTo(dialog, QPoint(0, 0)), edit->size());
            buttonBelowText = okBox.top() >= textBox.bottom();
            buttonAtTheRight = okBox.center().x() > textBox.center().x();
            ok->click();
        });
    }
};

TEST(RenderErrorDialogTest, ShowsTheErrorsUntilOk) {
    ensureTestApplication();
    DialogReader reader;
    reader.readWhenShown();
    RenderErrorDialog::show("Unable to load 'x'.\n");
    EXPECT_TRUE(reader.shown);
    EXPECT_EQ(reader.title, "Lustrane");
    EXPECT_EQ(reader.button, "OK");
    EXPECT_EQ(reader.text, "Unable to load 'x'.\n");
    EXPECT_TRUE(reader.buttonBelowText);
    EXPECT_TRUE(reader.buttonAtTheRight);
}

TEST(RenderErrorDialogTest, OnceInstalledRenderReportsOpenIt) {
    ensureTestApplication();
    RenderErrorDialog::install();
    DialogReader reader;
    reader.readWhenShown();
    showRenderErrorReport("Unable to save 'y': Disk full.\n");
    // The hook would outlive this test, and a later report would open a modal box with no reader
    // to press OK.
    setRenderErrorReportHook(nullptr);
    EXPECT_TRUE(reader.shown);
    EXPECT_EQ(reader.text, "Unable to save 'y': Disk full.\n");
}

} // namespace
} // namespace lustrane::test
