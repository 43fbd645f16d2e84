/*
 * Takes the real upload dialog through sign-in, upload, cancel and error paths, with the service,
 * browser, message boxes and credential store supplied by the fixture. A test first sets the
 * stored token, the settings and the replies, because the dialog reads from them in its
 * constructor, and then builds the dialog and acts on it in the function given to run(). There it
 * clicks widgets found by name and waits for the event loop to bring the replies. Many dialogs
 * live in an inner block, so that the checks after it also cover what remains once the dialog is
 * destroyed.
 */
#include "DialogTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace lustrane::test {
namespace {

using Button = QMessageBox::StandardButton;

class ToFlickrDialogTest : public DialogFixture {
protected:
    // The state of a returning user: a stored token, which the dialog confirms without opening a
    // browser, and membership in 777@N20, the group whose pool the dialog offers. It must be
    // called before the dialog is built; tests about non-members clear fake.groups afterwards.
    void signedIn() {
        store.token = QStringLiteral("tok-stored-1");
        fake.groups = QStringList{QStringLiteral("777@N20")};
    }
    // Upload is enabled once the service has confirmed the token, so this marks the end of the
    // sign-in. The lists of sets and groups may still be on their way.
    static bool waitEnabled(QWidget& dialog) {
        QWidget* upload = child<QWidget>(dialog, "uploadButton");
        return QTest::qWaitFor([&] { return upload->isEnabled(); }, 10000);
    }
    // The bar's text tells the phase of the run, and Done comes at its end even when a single
    // upload has failed.
    static bool waitDone(QWidget& dialog) {
        auto* bar = child<QProgressBar>(dialog, "progressBar");
        return QTest::qWaitFor([&] { return bar->format() == QLatin1String("Done"); }, 20000);
    }
};

TEST_F(ToFlickrDialogTest, FirstUseAsksFirstAndCancelSendsNothing) {
    addPicture("a.txt");
    answerer.choose = [](const QString&) { return Button::Cancel; };
    int result = -1;
    {
        ToFlickrDialog dialog(nullptr, ids, environment());
        // The question is put by the constructor, before run() shows the dialog, hence dialogShown
        // is false.
        ASSERT_EQ(answerer.boxes.size(), 1);
        EXPECT_EQ(answerer.boxes[0].title, "Authorize for Flickr Access");
        EXPECT_FALSE(answerer.boxes[0].dialogShown);
        // Gives a stray request 200 ms to arrive, so that the empty lists checked below mean
        // something.
        result = run(dialog, [] { QTest::qWait(200); });
    }
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(fake.requests.isEmpty());
    EXPECT_TRUE(browser.opened.isEmpty());
}

TEST_F(ToFlickrDialogTest, FirstUseSignsInThroughTheBrowserAndListsSetsAndGroup) {
    addPicture("a.txt");
    fake.photosets = {{"1", "Alps"}, {"2", "Beach"}, {"3", "City"}};
    fake.groups = QStringList{"1@N1", "777@N20"};
    // A set name that the service's list does not contain; filling the combo box must not replace
    // it.
    QSettings().setValue("Flickr/Photoset", "Nowhere");
    answerer.choose = [](const QString&) { return Button::Ok; };
    ToFlickrDialog dialog(nullptr, ids, environment());
    run(dialog, [&] {
        ASSERT_TRUE(waitEnabled(dialog));
        // The count rises when the request reaches the fake, not when the dialog has handled the
        // reply, so a short wait follows before the widgets are read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake.count("flickr.groups.pools.getGroups") == 1; }, 5000));
        QTest::qWait(100);
        // The browser got the signed page of the frob, nothing else.
        ASSERT_EQ(browser.opened.size(), 1);
        const QUrl page = browser.opened[0];
        EXPECT_EQ(page.path(), "/services/auth/");
        const QUrlQuery query(page);
        EXPECT_EQ(query.queryItemValue("frob"), "frob-1");
        EXPECT_EQ(query.queryItemValue("perms"), "write");
        EXPECT_EQ(query.queryItemValue("api_sig"),
                  expectedSignature(kSecret, {{"api_key", kApiKey}, {"frob", "frob-1"}, {"perms", "write"}}));
        // The token went to the store and was confirmed before Upload was enabled.
        EXPECT_EQ(store.token, fake.issuedToken);
        EXPECT_EQ(QSettings().value("Flickr/username").toString(), "alice");
        EXPECT_FALSE(QSettings().contains("Flickr/token"));
        ASSERT_EQ(fake.count("flickr.auth.checkToken"), 1);
        // getFrob and getToken are requests 0 and 1, so index 2 shows that the check follows
        // directly on the token.
        EXPECT_EQ(fake.requests[2].methodName(), "flickr.auth.checkToken");
        EXPECT_EQ(fake.requests[2].value("auth_token"), fake.issuedToken);
        EXPECT_EQ(child<QLabel>(dialog, "userLabel")->text(), "alice");
        auto* sets = child<QComboBox>(dialog, "photosetCombo");
        ASSERT_EQ(sets->count(), 3);
        // The sets appear in the reverse of the service's order: Alps, Beach, City becomes City,
        // Beach, Alps.
        EXPECT_EQ(sets->itemText(0), "City");
        EXPECT_EQ(sets->itemData(0).toString(), "3");
        EXPECT_EQ(sets->itemText(2), "Alps");
        EXPECT_EQ(sets->currentText(), "Nowhere"); // the stored name stays in the field
        EXPECT_FALSE(child<QWidget>(dialog, "groupPoolCheck")->isHidden());
        EXPECT_TRUE(child<QWidget>(dialog, "joinGroupLabel")->isHidden());
        EXPECT_TRUE(child<QWidget>(dialog, "storeNoteLabel")->isHidden());
        for (QLabel* label : dialog.findChildren<QLabel*>())
            EXPECT_FALSE(leaksCredential(label->text(), {fake.issuedToken}));
        // Nothing of the token in any settings file.
        QSettings().sync();
        // XDG_CONFIG_HOME is the temporary folder chosen by the test application. The sync() above
        // has written out what QSettings still held in memory, and hidden files and subfolders are
        // searched too.
        QDirIterator files(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_FALSE(file.readAll().contains(fake.issuedToken.toUtf8())) << file.fileName().toStdString();
        }
    });
    EXPECT_FALSE(fake.badSignatureSeen);
}

// The browser step's box stands over the dialog; when no browser opens it says so
// and shows the address to copy, while the opener was never let near a log.
TEST_F(ToFlickrDialogTest, WhenNoBrowserOpensTheBoxSaysSoAndOffersTheAddress) {
    addPicture("a.txt");
    answerer.choose = [](const QString&) { return Button::Ok; };
    // Both passes go through the whole sign-in, so the token and the boxes are reset each time.
    // The fake keeps the requests of the first pass, which is why getToken is counted relative to
    // before.
    for (const bool starts : {false, true}) {
        SCOPED_TRACE(starts);
        answerer.boxes.clear();
        store.token.clear();
        browser.starts = starts;
        const int before = fake.count("flickr.auth.getToken");
        ToFlickrDialog dialog(nullptr, ids, environment());
        run(dialog, [&] {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return fake.count("flickr.auth.getToken") == before + 1; }, 10000));
        });
        // The first-use question is in the list as well, so the browser step is found by its text.
        // The pointer refers into answerer.boxes, which must not change while step is in use.
        const BoxAnswerer::Box* step = nullptr;
        for (const BoxAnswerer::Box& box : answerer.boxes)
            if (box.text.contains("authorization"))
                step = &box;
        ASSERT_TRUE(step) << answerer.texts().join("|").toStdString();
        EXPECT_TRUE(step->overTheDialog);
        EXPECT_TRUE(step->title.isEmpty()) << "no title of its own: " << step->title.toStdString();
        // The sentence has to be there exactly when the browser did not start, so one comparison
        // serves both passes.
        EXPECT_EQ(step->text.contains("No web browser could be opened"), !starts) << step->text.toStdString();
        if (starts) {
            EXPECT_TRUE(step->informativeText.isEmpty());
        } else {
            // The informative text holds nothing but the address, so it can be read back as a URL.
            const QUrl address(step->informativeText);
            EXPECT_EQ(address.path(), "/services/auth/");
            EXPECT_FALSE(QUrlQuery(address).queryItemValue("frob").isEmpty());
            EXPECT_EQ(QUrlQuery(address).queryItemValue("api_key"), kApiKey);
        }
    }
}

// Each case ends in the same box, with a different reason in it. Without a reply of its own, a
// case gets the scripted answer with the given permission. The nested document turns 300000 'x'
// into 100000 start tags that are never closed, so it has to be reported as a premature end.
TEST_F(ToFlickrDialogTest, TokenRefusalsOfferToTryAgain) {
    const struct {
        const char* what;
        QString perms;
        std::optional<FakeReply> reply; // of the token check
        QString reason;
    } cases[] = {
        {"read permission only", "read", std::nullopt, "Not authorized to write."},
        {"the service refuses the token", "write",
         FakeReply{200, FakeFlickrService::fail(98, "Invalid auth token")}, "Invalid auth token"},
        {"a reply of 50 MB", "write", FakeReply{200, QByteArray(50 * 1024 * 1024, 'x')}, "larger than"},
        {"XML nested 100000 deep", "write",
         FakeReply{200, "<rsp stat=\"ok\">" + QByteArray(300000, 'x').replace("xxx", "<a>")},
         "Premature end"},
        {"an unterminated document", "write", FakeReply{200, "<rsp stat=\"ok\"><perms>wri"}, "Premature end"},
        {"a network failure", "write", FakeReply{500, "oops"}, "server replied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store.token = QStringLiteral("tok-stored-1");
        fake.perms = c.perms;
        const auto reply = c.reply;
        // Only the token check is replaced; nullopt leaves any other call to the scripted service.
        // The lambda keeps its own copy of the reply.
        fake.handler = [reply](const FakeRequest& r) -> std::optional<FakeReply> {
            return r.methodName() == "flickr.auth.checkToken" ? reply : std::nullopt;
        };
        answerer.boxes.clear();
        // No declines another sign-in. The dialog then has to close by itself, since the test
        // clicks nothing and only waits for it to disappear.
        answerer.choose = [](const QString&) { return Button::No; };
        int result = -1;
        {
            ToFlickrDialog dialog(nullptr, ids, environment());
            result = run(dialog,
                         [&] { EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 20000)); });
            EXPECT_FALSE(child<QWidget>(dialog, "uploadButton")->isEnabled());
        }
        EXPECT_EQ(result, QDialog::Rejected);
        ASSERT_EQ(answerer.boxes.size(), 1);
        EXPECT_EQ(answerer.boxes[0].title, QCoreApplication::applicationName());
        EXPECT_TRUE(answerer.boxes[0].text.startsWith("Failed to authenticate with Flickr."));
        EXPECT_TRUE(answerer.boxes[0].text.contains(c.reason)) << answerer.boxes[0].text.toStdString();
        EXPECT_EQ(store.token, "tok-stored-1"); // No keeps the stored user
    }
}

TEST_F(ToFlickrDialogTest, AReplyThatNeverEndsIsEndedByCancel) {
    store.token = QStringLiteral("tok-stored-1");
    // Any request gets a reply that stays unfinished, so the token check hangs and Upload is not
    // yet enabled. Cancel has to work at that point, and since a cancelled check is no refusal, no
    // box may appear.
    fake.handler = [](const FakeRequest&) { return FakeReply{200, {}, true}; };
    int result = -1;
    {
        ToFlickrDialog dialog(nullptr, ids, environment());
        result = run(dialog, [&] {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.requests.isEmpty(); }, 5000));
            QTest::qWait(200);
            child<QPushButton>(dialog, "cancelButton")->click();
        });
    }
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(answerer.boxes.isEmpty());
}

// The fake numbers its photos from 5001, so the first upload becomes the primary photo of the new
// set 7200 and only the second, 5002, is added with addPhoto. Both photos go to the group pool,
// which makes one create, one addPhoto and two pool calls.
TEST_F(ToFlickrDialogTest, AnUploadRunOfTwoImagesFillsANewSetAndTheGroupPool) {
    signedIn();
    addPicture("first.txt");
    addPicture("second.txt");
    QSettings().setValue("Flickr/tags", "sea");
    // The blanks around the name have to be trimmed: the combo box and the created set are both
    // expected to read "Holiday".
    QSettings().setValue("Flickr/Photoset", "  Holiday ");
    QSettings().setValue("Flickr/resizeIndex", 0);
    // Declared before the dialog, because the lambda below holds references to them for as long as
    // the progress bar exists.
    QList<int> values;
    int maximum = 0;
    ToFlickrDialog dialog(nullptr, ids, environment());
    auto* bar = child<QProgressBar>(dialog, "progressBar");
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) {
        // The bar shows other phases as well, such as Done, so a value counts only while the text
        // says Uploading.
        if (bar->format().startsWith("Uploading")) {
            values << v;
            maximum = bar->maximum();
        }
    });
    run(dialog, [&] {
        ASSERT_TRUE(waitEnabled(dialog));
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake.count("flickr.groups.pools.getGroups") == 1; }, 5000));
        QTest::qWait(100);
        child<QPushButton>(dialog, "uploadButton")->click();
        ASSERT_TRUE(waitDone(dialog));
        EXPECT_EQ(child<QPushButton>(dialog, "cancelButton")->text(), "Close");
        EXPECT_FALSE(child<QWidget>(dialog, "allDoneLabel")->isHidden());
        EXPECT_FALSE(child<QWidget>(dialog, "flickrLinkLabel")->isHidden());
        EXPECT_FALSE(child<QWidget>(dialog, "uploadButton")->isEnabled());
        EXPECT_EQ(child<QComboBox>(dialog, "photosetCombo")->currentText(), "Holiday");
        EXPECT_TRUE(leftoverFiles().isEmpty()) << leftoverFiles().join(" ").toStdString();
        // Close accepts the dialog at the end of a run.
        child<QPushButton>(dialog, "cancelButton")->click();
    });
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    QList<FakeRequest> uploads;
    // Uploads are told by their path, as they carry no method argument.
    for (const FakeRequest& r : fake.requests)
        if (r.path == "/services/upload/")
            uploads << r;
    ASSERT_EQ(uploads.size(), 2);
    for (const FakeRequest& u : uploads) {
        // The stored tag comes first and the automatic one follows in quotes; the automatic tag is
        // switched on by default.
        EXPECT_EQ(u.value("tags"), "sea \"Lustrane\"");
        EXPECT_EQ(u.value("is_public"), "1");
        EXPECT_EQ(u.value("is_friend"), "0");
        EXPECT_EQ(u.value("is_family"), "0");
        EXPECT_EQ(u.value("auth_token"), "tok-stored-1");
        // The file is expected as the last part of the form, after the plain fields.
        EXPECT_EQ(u.parts.back().data, QByteArray("JPEG 40 30"));
    }
    // The pictures' own names, not the local paths of the temporary files.
    EXPECT_EQ(uploads[0].parts.back().fileName, "first.jpg");
    EXPECT_EQ(uploads[1].parts.back().fileName, "second.jpg");
    ASSERT_EQ(fake.count("flickr.photosets.create"), 1);
    // Serves the failure message only: the calls in the order they arrived, with uploads shown by
    // their path.
    QStringList sequence;
    for (const FakeRequest& r : fake.requests)
        sequence << (r.methodName().isEmpty() ? r.path : r.methodName());
    ASSERT_EQ(fake.count("flickr.photosets.addPhoto"), 1) << sequence.join(" ").toStdString();
    ASSERT_EQ(fake.count("flickr.groups.pools.add"), 2);
    for (const FakeRequest& r : fake.requests) {
        if (r.methodName() == "flickr.photosets.create") {
            EXPECT_EQ(r.method, QByteArray("POST"));
            EXPECT_EQ(r.value("title"), "Holiday");
            EXPECT_EQ(r.value("primary_photo_id"), "5001");
        } else if (r.methodName() == "flickr.photosets.addPhoto") {
            EXPECT_EQ(r.value("photoset_id"), "7200");
            EXPECT_EQ(r.value("photo_id"), "5002");
        } else if (r.methodName() == "flickr.groups.pools.add") {
            EXPECT_EQ(r.value("group_id"), "777@N20");
        }
    }
    // A run of two images is expected to count to 400. The last value has to reach that maximum,
    // and none may lie outside the range.
    EXPECT_EQ(maximum, 400);
    ASSERT_FALSE(values.isEmpty());
    for (int v : values) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 400);
    }
    EXPECT_EQ(values.back(), 400);
    EXPECT_FALSE(fake.badSignatureSeen);
}

// broken.txt cannot be loaded and never reaches the service, so upload 1 is the first picture and
// upload 2 is second.txt. Refusing number 1 therefore hits the first picture, and the run must
// still go on to the last.
TEST_F(ToFlickrDialogTest, AFailedUploadNamesTheImageAndTheRunGoesOn) {
    signedIn();
    fake.groups.clear();
    addPicture("first.txt");
    addPicture("broken.txt", "bad");
    addPicture("second.txt");
    fake.failingUploads = {1};
    answerer.choose = [](const QString&) { return Button::Ok; };
    {
        ToFlickrDialog dialog(nullptr, ids, environment());
        run(dialog, [&] {
            ASSERT_TRUE(waitEnabled(dialog));
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return fake.count("flickr.groups.pools.getGroups") == 1; }, 5000));
            QTest::qWait(100);
            // Not a member: the pool box stays hidden, the join link shows.
            EXPECT_TRUE(child<QWidget>(dialog, "groupPoolCheck")->isHidden());
            EXPECT_FALSE(child<QWidget>(dialog, "joinGroupLabel")->isHidden());
            child<QPushButton>(dialog, "uploadButton")->click();
            ASSERT_TRUE(waitDone(dialog));
            EXPECT_TRUE(leftoverFiles().isEmpty());
        });
    }
    // Two and not three: the picture that did not load is skipped before any upload.
    EXPECT_EQ(fake.uploads, 2);
    EXPECT_EQ(fake.count("flickr.photosets.create"), 0); // no set named
    EXPECT_EQ(fake.count("flickr.groups.pools.add"), 0);
    // The render loop reports the picture that did not load (here without its box, in the
    // log); the dialog shows the failed upload when it goes.
    EXPECT_TRUE(capturedMessages().join("\n").contains("broken.txt"));
    ASSERT_EQ(answerer.boxes.size(), 1);
    EXPECT_EQ(answerer.boxes[0].title, "Lustrane: Upload Errors");
    // The message names the picture as it was sent, with the ending .jpg, and adds the service's
    // own reason.
    EXPECT_EQ(answerer.boxes[0].text, "Failed to upload photo first.jpg. Filetype was not recognised\n");
    EXPECT_TRUE(leftoverEntries().isEmpty());
}

TEST_F(ToFlickrDialogTest, CancelDuringAnUploadThatNeverEndsClosesAndRemovesTheFiles) {
    signedIn();
    addPicture("first.txt");
    addPicture("second.txt");
    // Only uploads hang; sign-in and lists still get scripted replies. Since scripted() is not
    // reached for an upload, fake.uploads stays 0, and the test counts by path at the end.
    fake.handler = [](const FakeRequest& r) -> std::optional<FakeReply> {
        if (r.path == "/services/upload/")
            return FakeReply{200, {}, true};
        return std::nullopt;
    };
    int result = -1;
    {
        ToFlickrDialog dialog(nullptr, ids, environment());
        result = run(dialog, [&] {
            ASSERT_TRUE(waitEnabled(dialog));
            // From inside the run, without blocking it: once the upload hangs, cancel.
            QTimer poll;
            // Records that a temporary file was there while the upload hung; otherwise an empty
            // folder after the cancel would prove nothing.
            bool sawFile = false;
            QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
                // The sign-in has already filled requests, so last() has an entry to read.
                if (fake.requests.last().path != "/services/upload/")
                    return;
                // Stopped before the click, so that the timer cannot fire again while the dialog
                // is closing.
                poll.stop();
                sawFile = !leftoverFiles().isEmpty();
                child<QPushButton>(dialog, "cancelButton")->click();
            });
            poll.start(20);
            child<QPushButton>(dialog, "uploadButton")->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 10000));
            EXPECT_TRUE(sawFile);
        });
        // Checked while the dialog still exists, so the cancel itself has to remove the files and
        // may not leave them to the destructor.
        EXPECT_TRUE(leftoverFiles().isEmpty()) << leftoverFiles().join(" ").toStdString();
    }
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(leftoverEntries().isEmpty());
    int uploads = 0;
    for (const FakeRequest& r : fake.requests)
        uploads += r.path == "/services/upload/";
    EXPECT_EQ(uploads, 1); // no further upload started
}

// The name up to the first dot counts, so photo.jpg and photo.final.tif both become "photo", and
// the second is written as photo2.jpg. A quote would end the quoted file name in the form's header
// too early, so it turns into an underscore.
TEST_F(ToFlickrDialogTest, TemporaryNamesNeverMeetAndKeepQuotesOutOfTheForm) {
    signedIn();
    fake.groups.clear();
    QDir(pictures.path()).mkpath("a");
    QDir(pictures.path()).mkpath("b");
    addPicture("a/photo.jpg");
    addPicture("b/photo.final.tif");
    addPicture("say \"cheese\".jpg");
    fake.holdUploads = true; // the first file waits while the others are written
    {
        ToFlickrDialog dialog(nullptr, ids, environment());
        run(dialog, [&] {
            ASSERT_TRUE(waitEnabled(dialog));
            child<QPushButton>(dialog, "uploadButton")->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return fake.heldCount() == 1; }, 10000));
            QStringList names;
            // Drops the first section of each path and keeps the file name. The names are then
            // sorted, so the comparison does not depend on the order of the listing.
            for (const QString& file : leftoverFiles())
                names << file.section('/', 1);
            names.sort();
            EXPECT_EQ(names, (QStringList{"photo.jpg", "photo2.jpg", "say _cheese_.jpg"}));
            fake.holdUploads = false;
            // fake.uploads is already 1 here, because a held upload is counted on arrival. Each
            // round sends what is held and leaves 50 ms for the next upload to arrive; 20 rounds
            // limit the wait to about a second.
            for (int i = 0; i < 20 && fake.uploads < 3; ++i) {
                fake.releaseHeld();
                QTest::qWait(50);
            }
            ASSERT_TRUE(waitDone(dialog));
        });
    }
    EXPECT_TRUE(leftoverEntries().isEmpty());
}

TEST_F(ToFlickrDialogTest, EscapeDuringARunStopsItLikeCancel) {
    signedIn();
    addPicture("first.txt");
    addPicture("second.txt");
    // Keeps the first upload unanswered, so the key arrives in the middle of the run.
    fake.holdUploads = true;
    int result = -1;
    {
        ToFlickrDialog dialog(nullptr, ids, environment());
        result = run(dialog, [&] {
            ASSERT_TRUE(waitEnabled(dialog));
            child<QPushButton>(dialog, "uploadButton")->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return fake.heldCount() == 1; }, 10000));
            // The checks follow with no further wait, so by the time the key has been handled the
            // dialog must be hidden and its files removed.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_TRUE(leftoverFiles().isEmpty());
        });
    }
    EXPECT_EQ(result, QDialog::Rejected);
    // The second picture must not be sent after the run was stopped.
    EXPECT_EQ(fake.uploads, 1);
}

// The second click overtakes the first: two frobs are fetched, but only the later one, frob-2, may
// open the browser and be exchanged for a token.
TEST_F(ToFlickrDialogTest, ChangeTwiceSignsInOnceWithTheLatestFrob) {
    signedIn();
    QSettings().setValue("Flickr/username", "old user");
    fake.userName = "bob";
    answerer.choose = [](const QString&) { return Button::Ok; };
    ToFlickrDialog dialog(nullptr, ids, environment());
    run(dialog, [&] {
        ASSERT_TRUE(waitEnabled(dialog));
        EXPECT_EQ(child<QLabel>(dialog, "userLabel")->text(), "old user");
        auto* change = child<QPushButton>(dialog, "changeButton");
        change->click();
        change->click();
        // Until the new user's token is there, the old one stays signed in.
        EXPECT_TRUE(child<QWidget>(dialog, "uploadButton")->isEnabled());
        EXPECT_EQ(child<QLabel>(dialog, "userLabel")->text(), "old user");
        // The first check is that of the stored token at the start, the second that of the new
        // user's token.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake.count("flickr.auth.checkToken") == 2; }, 10000));
        QTest::qWait(100);
    });
    EXPECT_EQ(fake.count("flickr.auth.getFrob"), 2);
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(QUrlQuery(browser.opened[0]).queryItemValue("frob"), "frob-2");
    EXPECT_EQ(fake.count("flickr.auth.getToken"), 1);
    EXPECT_EQ(store.token, fake.issuedToken);
    EXPECT_EQ(child<QLabel>(dialog, "userLabel")->text(), "bob");
}

TEST_F(ToFlickrDialogTest, ATokenLeftInThePlainSettingsMovesToTheStore) {
    QSettings().setValue("Flickr/token", "tok-stored-1");
    {
        ToFlickrDialog dialog(nullptr, ids, environment());
        // Both checks stand before run(), so the constructor itself has to move the token, before
        // any request uses it.
        EXPECT_FALSE(QSettings().contains("Flickr/token"));
        EXPECT_EQ(store.token, "tok-stored-1");
        run(dialog, [&] { ASSERT_TRUE(waitEnabled(dialog)); });
    }
    ASSERT_FALSE(fake.requests.isEmpty());
    EXPECT_EQ(fake.requests[0].methodName(), "flickr.auth.checkToken");
    EXPECT_EQ(fake.requests[0].value("auth_token"), "tok-stored-1");
    // No box means that the moved token counts as a stored one and the user is not asked to sign
    // in again.
    EXPECT_TRUE(answerer.boxes.isEmpty());
}

TEST_F(ToFlickrDialogTest, WithoutACredentialStoreTheDialogSaysItWillAskAgain) {
    // Each pass stores the token anew and builds a new dialog. The note must be hidden exactly
    // when the store keeps what it is given, so keeps itself is the expected value.
    for (bool keeps : {true, false}) {
        store.keeps = keeps;
        signedIn();
        ToFlickrDialog dialog(nullptr, ids, environment());
        run(dialog, [&] { ASSERT_TRUE(waitEnabled(dialog)); });
        EXPECT_EQ(child<QWidget>(dialog, "storeNoteLabel")->isHidden(), keeps);
    }
}

TEST_F(ToFlickrDialogTest, ChoicesAreOfferedAgainAfterACancel) {
    signedIn();
    {
        ToFlickrDialog dialog(nullptr, ids, environment());
        // The choices of a first use, read before the event loop has run. The pool box is ticked
        // but hidden, and the join link is hidden too, because membership is unknown until the
        // list of groups has arrived.
        EXPECT_TRUE(child<QCheckBox>(dialog, "publicCheck")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(dialog, "friendsCheck")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(dialog, "familyCheck")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(dialog, "autoTagCheck")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(dialog, "groupPoolCheck")->isChecked());
        EXPECT_TRUE(child<QWidget>(dialog, "groupPoolCheck")->isHidden());
        EXPECT_TRUE(child<QWidget>(dialog, "joinGroupLabel")->isHidden());
        EXPECT_EQ(child<QComboBox>(dialog, "sizeCombo")->currentIndex(), 2);
        EXPECT_EQ(child<QComboBox>(dialog, "sizeCombo")->currentData().toInt(), 640);
        run(dialog, [&] {
            // These values differ from the first-use ones checked above, so the second dialog
            // cannot pass by showing its defaults. Cancel ends the dialog without an upload, and
            // the choices must still be kept.
            child<QCheckBox>(dialog, "publicCheck")->setChecked(false);
            child<QCheckBox>(dialog, "familyCheck")->setChecked(true);
            child<QCheckBox>(dialog, "autoTagCheck")->setChecked(false);
            child<QComboBox>(dialog, "sizeCombo")->setCurrentIndex(3);
            child<QLineEdit>(dialog, "tagsEdit")->setText("a b");
            child<QComboBox>(dialog, "photosetCombo")->setEditText("Typed set");
            child<QPushButton>(dialog, "cancelButton")->click();
        });
    }
    // Built but not run: the choices have to be in the widgets straight after construction. The
    // first dialog is already destroyed, so they can come only from what it stored.
    ToFlickrDialog again(nullptr, ids, environment());
    EXPECT_FALSE(child<QCheckBox>(again, "publicCheck")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(again, "familyCheck")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(again, "autoTagCheck")->isChecked());
    EXPECT_EQ(child<QComboBox>(again, "sizeCombo")->currentIndex(), 3);
    EXPECT_EQ(child<QLineEdit>(again, "tagsEdit")->text(), "a b");
    EXPECT_EQ(child<QComboBox>(again, "photosetCombo")->currentText(), "Typed set");
}

} // namespace
} // namespace lustrane::test
