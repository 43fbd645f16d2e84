/*
 * Runs the upload dialog against a fake service and saves pictures of it at chosen moments,
 * skipping every test unless LUSTRANE_LOOK_DIR names a folder. Each test first sets up the fakes,
 * then builds the dialog and passes run a function that drives it. Those functions wait for
 * recorded calls or widget states before they go on. The dialog's own pictures come from shoot,
 * while answerer is given the same folder.
 */
#include "DialogTestSupport.h"

#include <QProgressBar>

namespace lustrane::test {
namespace {

// Pictures of the upload dialog in each state, for a person to look at (see the
// README's note on ctest -L xvfb).
class UploadLook : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        m_out = qEnvironmentVariable("LUSTRANE_LOOK_DIR");
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so no folder is made
        // for an empty path.
        if (m_out.isEmpty())
            GTEST_SKIP() << "set LUSTRANE_LOOK_DIR to write the pictures";
        QDir().mkpath(m_out);
        answerer.pictureFolder = m_out;
    }
    void shoot(QWidget& dialog, const char* name) {
        // Runs the event loop for a moment so that pending layout and painting are done before the
        // grab.
        QTest::qWait(150);
        EXPECT_TRUE(dialog.grab().save(m_out + "/" + name + ".png")) << name;
    }
    QString m_out;
};

TEST_F(UploadLook, EveryStateOfTheDialog) {
    // First use: the question, the browser step, then the signed-in form.
    addPicture("first.txt");
    addPicture("second.txt");
    fake.photosets = {{"1", "Alps"}, {"2", "Beach"}};
    fake.groups = QStringList{"777@N20"};
    // Held uploads keep the dialog in its uploading state until the picture of it is taken.
    fake.holdUploads = true;
    QSettings().setValue("Flickr/tags", "sea waves");
    QSettings().setValue("Flickr/Photoset", "Holiday");
    answerer.choose = [](const QString&) { return QMessageBox::Ok; };
    ToFlickrDialog dialog(nullptr, ids, environment());
    run(dialog, [&] {
        auto* upload = child<QWidget>(dialog, "uploadButton");
        // A failed ASSERT leaves just this function, not the test around it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return upload->isEnabled(); }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake.count("flickr.groups.pools.getGroups") == 1; }, 5000));
        shoot(dialog, "upload-1-signed-in");
        child<QPushButton>(dialog, "uploadButton")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake.heldCount() == 1; }, 10000));
        shoot(dialog, "upload-2-uploading");
        auto* bar = child<QProgressBar>(dialog, "progressBar");
        // Releases what is held and lets later uploads pass, for at most ten rounds of 200 ms; the
        // wait below then decides whether Done was reached.
        for (int i = 0; i < 10 && bar->format() != QLatin1String("Done"); ++i) {
            fake.holdUploads = false;
            fake.releaseHeld();
            QTest::qWait(200);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->format() == QLatin1String("Done"); }, 10000));
        shoot(dialog, "upload-3-done");
    });
}

TEST_F(UploadLook, NotAMemberAndNoCredentialStore) {
    store.token = QStringLiteral("tok-stored-1");
    store.keeps = false;
    ToFlickrDialog dialog(nullptr, ids, environment());
    run(dialog, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake.count("flickr.groups.pools.getGroups") == 1; }, 10000));
        shoot(dialog, "upload-4-join-group-no-store");
    });
}

// A desktop without a browser: the box says so and shows the address to copy.
TEST_F(UploadLook, NoBrowserOpens) {
    addPicture("first.txt");
    browser.starts = false;
    answerer.choose = [](const QString&) { return QMessageBox::Ok; };
    ToFlickrDialog dialog(nullptr, ids, environment());
    run(dialog, [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return fake.count("flickr.auth.getToken") == 1; }, 10000));
    });
}

TEST_F(UploadLook, ARefusedToken) {
    store.token = QStringLiteral("tok-stored-1");
    fake.perms = QStringLiteral("read");
    answerer.choose = [](const QString&) { return QMessageBox::No; };
    ToFlickrDialog dialog(nullptr, ids, environment());
    // The refusal has to end with the dialog closing by itself, as nothing here closes it.
    run(dialog, [&] { EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 10000)); });
}

} // namespace
} // namespace lustrane::test
