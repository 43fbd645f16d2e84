/*
 * Tests the version text and the About box, and can save pictures of the preference dialogs. The
 * version test checks parsing alone, without a window. The About box test swaps the folder for the
 * credits, reads the texts in the box and then clicks on it in several places to see what closes
 * it. The picture test runs only when an environment variable names an output folder; otherwise
 * its SetUp skips it.
 */
#include "PrefsTestSupport.h"

#include "app/ProductVersion.h"
#include "ui/prefs/AboutBox.h"
#include "ui/prefs/LustranePreferencesDialog.h"
#include "ui/prefs/PreferencesDialog.h"
#include <QPushButton>
#include <QRegularExpression>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace lustrane;
using namespace lustrane::test;

namespace {

// Accepted are four numbers joined by dots, alone or followed by a space and a build number.
// Anything else, including null, an empty text or a single trailing space, gives question marks.
TEST(ProductVersion, FourNumbersAndABuildNumberElseQuestionMarks) {
    struct Case {
        const char* build;
        const char* shown;
    } cases[] = {
        {"7.2.3.85 43672", "7.2.3.85 43672"},
        {"7.0.0.0", "7.0.0.0"},
        {"7.0 12", "?.?.?"},
        {"", "?.?.?"},
        {nullptr, "?.?.?"},
        {"7.0.0.0 ", "?.?.?"},
        {"7.0.0.x 1", "?.?.?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(productVersionFrom(c.build), c.shown) << (c.build ? c.build : "null");
    // This build: the project's version and its build number.
    EXPECT_TRUE(QRegularExpression("^7\\.\\d+\\.\\d+\\.\\d+ \\d+$").match(productVersionString()).hasMatch())
        << productVersionString().toStdString();
}

using AboutBoxTest = PrefsFixture;

TEST_F(AboutBoxTest, ShowsTheVersionsAndCreditsAndALeftClickClosesIt) {
    EXPECT_EQ(AboutBox::versionLine(), "Product Version: <b>" + productVersionString() + " x64 Release</b>");
    // The built-in credits, unless the application-data folder has its own (even empty).
    const QStringList saved = QDir::searchPaths("AppData");
    // Points the search path at the test's own folder, which has no credits yet, so the built-in
    // text must appear first.
    QDir::setSearchPaths("AppData", {root.path()});
    EXPECT_TRUE(AboutBox::creditsText().startsWith("Lustrane 7 was made by"));
    // The length is given because the text contains a zero byte: 10 characters, the zero and 6
    // more make 17. Without it the array would end at the zero, and the test could not show that
    // the credits are cut there.
    writeFile(root.path() + "/AboutBox/Credits.txt", QByteArray("Made by us\0hidden", 17));
    EXPECT_EQ(AboutBox::creditsText(), "Made by us");
    // An empty file is still a file: it must give empty credits and not bring back the built-in
    // text.
    writeFile(root.path() + "/AboutBox/Credits.txt", "");
    EXPECT_EQ(AboutBox::creditsText(), "");
    // Search paths belong to the whole process, so the saved ones are put back for later tests.
    QDir::setSearchPaths("AppData", saved);

    AboutBox box;
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    QStringList texts;
    for (QLabel* label : box.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QString("Qt Version: <b>%1</b>").arg(QT_VERSION_STR)));
    EXPECT_TRUE(texts.contains(AboutBox::versionLine()));
    const QList<AboutBoxLabel*> labels = box.findChildren<AboutBoxLabel*>();
    // Stops the test on any other count, since the clicks below pick labels by index.
    ASSERT_EQ(labels.size(), 6);
    EXPECT_FALSE(labels.first()->pixmap(Qt::ReturnByValue).isNull());

    // A frameless box shows how to close it.
    auto* close = box.findChild<QPushButton*>("aboutCloseButton");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), "Close");
    struct Case {
        QWidget* pressOn;
        Qt::MouseButton button;
        bool closes;
    } cases[] = {
        {close, Qt::LeftButton, true},
        {labels[1], Qt::RightButton, false},
        {&box, Qt::RightButton, false},
        {labels[1], Qt::LeftButton, true},
        {&box, Qt::LeftButton, true},
    };
    for (const Case& c : cases) {
        // One box serves all rows. The result is set to -1, which is neither accepted nor
        // rejected, so the outcome of the previous row cannot pass for this one.
        box.setResult(-1);
        box.show();
        QTest::mouseClick(c.pressOn, c.button, Qt::NoModifier, QPoint(2, 2));
        EXPECT_EQ(box.result() == QDialog::Accepted, c.closes) << c.button;
        EXPECT_EQ(box.isVisible(), !c.closes);
    }
    // A release without a press on the same widget does nothing.
    box.setResult(-1);
    // The last row closed the box, so it is shown again before the lone release.
    box.show();
    QTest::mouseRelease(labels[2], Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_TRUE(box.isVisible());
}

// Pictures of the dialogs for a person to look at; only with a folder to write them to
// (the xvfb-labelled test gives one).
class PrefsLook : public PrefsFixture {
protected:
    void SetUp() override {
        m_out = qEnvironmentVariable("LUSTRANE_LOOK_DIR");
        // Leaves SetUp before the base fixture is prepared, so a normal run makes no folder and
        // opens no dialog.
        if (m_out.isEmpty())
            GTEST_SKIP() << "set LUSTRANE_LOOK_DIR to write the pictures";
        QDir().mkpath(m_out);
        PrefsFixture::SetUp();
    }
    void shoot(QWidget& widget, const QString& name) {
        widget.move(20, 20);
        widget.show();
        QCoreApplication::processEvents();
        // Gives the window system time to map and paint the window, since the picture may be taken
        // from the screen.
        QTest::qWait(300);
        // The offscreen platform has no real screen to copy, so the widget draws itself into the
        // picture. Elsewhere window 0 stands for the whole screen, which also catches the window
        // frame.
        const QPixmap picture = QGuiApplication::platformName() == "offscreen"
                                    ? widget.grab()
                                    : QGuiApplication::primaryScreen()->grabWindow(0);
        // A failed save leaves this helper at once, so the widget is not hidden, but the calling
        // test goes on to its next picture.
        ASSERT_TRUE(picture.save(m_out + "/" + name + ".png")) << name.toStdString();
        widget.hide();
    }
    QString m_out;
};

TEST_F(PrefsLook, DialogInBothFormsAndTheAboutBox) {
    // Stored before any dialog is built, so both forms start with the same setting.
    QSettings().setValue("NotificationDismiss/NotificationTip", true);
    {
        // Each dialog lives in its own block and is destroyed before the next one opens.
        PreferencesDialog plain(host->general);
        shoot(plain, "preferences");
    }
    {
        LustranePreferencesDialog product(host->general);
        product.ReadSettings();
        shoot(product, "preferences-product");
    }
    AboutBox about;
    shoot(about, "about-box");
}

} // namespace
