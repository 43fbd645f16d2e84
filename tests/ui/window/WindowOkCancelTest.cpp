/*
 * Drives the filter window over copies of sample images and checks what each way of closing it
 * leaves in the settings and in the files. The tests share the fixture's window, adapter, general
 * map and service, which open() prepares. OK only accepts the settings; rendering is a separate
 * step after it, and its result is compared with a second run of the program or with an untouched
 * original. A test that opens the window twice has to destroy the window, then the filter service,
 * and null the service pointer in between. Reading and thumbnails finish later than open(), so
 * tests wait for their outcome.
 */
#include "WindowTestSupport.h"
#include "tests/support/FileSamplesTestSupport.h"

#include "app/DialogRenderDelegate.h"
#include "app/StandAloneProgressAbort.h"
#include "app/codecs/ImageIO.h"
#include "effects/frame/EffectFilter.h"
#include "presets/PresetWriter.h"
#include "ui/controls/SliderControl.h"
#include "ui/controls/widgets/SliderEditBox.h"
#include "ui/panels/ControlLayoutWidget.h"
#include "ui/preview/MultipleThumbnailsWidget.h"
#include "ui/preview/ZoomLineEdit.h"
#include "ui/window/NotificationPanel.h"

#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace lustrane;
using namespace lustrane::test;

namespace {

using WindowOkCancel = WindowFixture;

// The decoded pixels of an image file, row by row.
QByteArray decoded(const QString& path) {
    ImageIO io;
    io.readImage(path);
    const auto buffer = io.currentImageBuffer();
    QByteArray bytes;
    // Only the pixels of a row are copied, not the padding up to the buffer's rowBytes, so two
    // pictures compare equal even if their buffers have different strides.
    const int rowBytes = buffer->bounds.width() * buffer->pixelBytes;
    for (int y = 0; y < buffer->bounds.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(buffer->data) +
                         static_cast<qptrdiff>(y) * buffer->rowBytes,
                     rowBytes);
    return bytes;
}

// Counts the writes of each image's setting.
class CountingAdapter : public StandaloneHostAdapter {
public:
    // Counts first and then forwards, so the settings are still stored and can be read back
    // through imageSettings().
    void setImageSettings(int id, const ParameterMap& settings) override {
        ++writes[id];
        StandaloneHostAdapter::setImageSettings(id, settings);
    }
    // Keyed by image id, not by row in the strip. An id without writes has no entry, and value()
    // then reads as 0.
    QMap<int, int> writes;
};

// lustrane7 -no-ui "-s:<setting>" over the file, with the presets under appData.
int renderWithProgram(const QString& file, const QString& setting, const QString& appData,
                      QString* err = nullptr) {
    // The setting is looked up by the separate process itself, so a preset has to be on disk below
    // appData before this is called.
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LUSTRANE_APPDATA", appData);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Qt's off-screen platform keeps its screen objects to the end; in a sanitizer build
    // that report would change the exit status the test reads.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    // The environment has to be set before start(), which hands it to the new process; the test's
    // own environment stays as it is.
    program.setProcessEnvironment(env);
    // The arguments go as a list without a shell, so a setting with a space stays whole: "Brick
    // Wall" arrives as the one argument "-s:Brick Wall".
    program.start(QStringLiteral(LUSTRANE_PROGRAM), {"-no-ui", "-s:" + setting, file});
    // This is false both after 60 seconds and when the program could not be started. The -1 cannot
    // be confused with the 0 the tests expect, and err is then left unfilled.
    if (!program.waitForFinished(60000))
        return -1;
    if (err)
        *err = QString::fromLocal8Bit(program.readAllStandardError());
    return program.exitCode();
}

} // namespace

// The expected pixels are not stored anywhere: the program renders fresh copies of the same sample
// with the same two settings, and the batch has to match them.
TEST_F(WindowOkCancel, BatchOfTwoRendersAsTheProgramWithEachImagesSetting) {
    const QString first = copySample("landscape.jpg");
    // The same picture under another name, so that a difference between the two results can only
    // come from their settings.
    const QString second = copySample("landscape.jpg", "second.jpg");
    open({first, second}, "Brick Wall");
    EXPECT_EQ(window->okButton()->text(), "Finish Batch");
    const ParameterMap opening = general->currentParameters();

    // The second image alone selected, then changed: only it carries the change.
    const int key = intKeyOfEffect();
    ASSERT_NE(key, 0);
    // An edit goes to every selected image. ClearAndSelect takes the first one out of the
    // selection, which is what keeps its setting unchanged below.
    window->batchStrip()->GotoIndex(1, QItemSelectionModel::ClearAndSelect, true, false, false);
    QCoreApplication::processEvents();
    ASSERT_EQ(adapter->currentImageIndex(), adapter->imageIDs().at(1));
    // Three above the opening value, so it differs from it: an opening 4 gives 7.
    const int changed = opening.value(key).toInt() + 3;
    window->OnUIParameterChanged(key, changed);
    EXPECT_EQ(adapter->imageSettings(adapter->imageIDs().at(0)).value(key), opening.value(key));

    // The changed setting as a preset, so the program can be given it by name.
    const QString appData = folder() + "/common";
    // Taken after the edit, so the map carries the changed value. The three inserts then replace
    // the names, and the program finds the preset by category and name as "Stuff, Changed".
    ParameterMap preset = general->savableParameters();
    preset.insert(keys::LanguageNames, QVariantMap{{"en-us", "Changed"}});
    preset.insert(keys::LanguageCategories, QVariantMap{{"en-us", "Stuff"}});
    preset.insert(keys::LanguageDescriptions, QVariantMap{{"en-us", QString()}});
    ASSERT_TRUE(
        writePresetFile(appData + "/Vantroke/Lustrane 7/Lustrane/Stuff__Changed.f1s", preset, "Lustrane"));

    // A spy counts only what is emitted after it is made, so it has to exist before OnOk().
    QSignalSpy closed(window.get(), SIGNAL(mainWindowClosed()));
    window->OnOk();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(window->closedAsCancel(), 0);
    // OK writes the current image's setting.
    EXPECT_EQ(adapter->imageSettings(adapter->imageIDs().at(1)).value(key).toInt(), changed);
    ASSERT_EQ(renderAccepted(), 0) << renderLog.toStdString();

    // The batch has rendered into first and second by now, so the program needs copies that are
    // still unrendered.
    const QString firstReference = copySample("landscape.jpg", "reference1.jpg");
    const QString secondReference = copySample("landscape.jpg", "reference2.jpg");
    QString err;
    ASSERT_EQ(renderWithProgram(firstReference, "Brick Wall", appData, &err), 0) << err.toStdString();
    ASSERT_EQ(renderWithProgram(secondReference, "Stuff, Changed", appData, &err), 0) << err.toStdString();
    // Pixels are compared instead of file bytes, so a difference in metadata alone does not
    // matter.
    EXPECT_EQ(decoded(first), decoded(firstReference));
    EXPECT_EQ(decoded(second), decoded(secondReference));
    // Without this the two checks above would also pass if the changed value made no visible
    // difference, and they would prove nothing about each image having its own setting.
    EXPECT_NE(decoded(first), decoded(second));
}

// The typed number is only text in the box until Return. One key press has to commit it and then
// accept the window; in the other order the old value would be stored.
TEST_F(WindowOkCancel, ReturnCommitsTheValueTypedIntoABox) {
    const QString file = copySample("landscape.jpg");
    open({file}, "Brick Wall");
    const int key = intKeyOfEffect();
    const ParameterSpec* row = findParameterSpec(key);
    ASSERT_TRUE(row);
    // The slider's travel is cut to -1000 to 1000: a travel of -5000 to 200 gives low -1000 and
    // high 200.
    const int low = int(std::max(-1000.0, row->slider.travel.low));
    const int high = int(std::min(1000.0, row->slider.travel.high));
    auto* slider = new IntSliderControl(key, "Test", QString(), low, high, 80);
    window->AddControl(slider, window->AddTabPage("Test", nullptr), true);
    // The control was added after the window opened, so the current values are copied again to
    // give it its own.
    window->CopyCurrentParametersToControls();
    // Picks a value that differs from the current one, or the final check could pass without a
    // commit. With low 0, a current 1 gives 2 and anything else gives 1.
    const int typed = general->currentParameters().value(key).toInt() == low + 1 ? low + 2 : low + 1;
    // setFocus() gives a widget the keyboard focus only while its window is the active one.
    QApplication::setActiveWindow(window.get());
    QLineEdit* box = slider->editBox();
    box->setFocus();
    // With the old text selected the typed digits replace it; otherwise typing 1 at the end of 5
    // would make 51.
    box->selectAll();
    QTest::keyClicks(box, QString::number(typed));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(window->closedAsCancel(), 0) << "Return is OK";
    EXPECT_EQ(adapter->imageSettings(adapter->currentImageIndex()).value(key).toInt(), typed);
}

TEST_F(WindowOkCancel, ReturnInTheZoomFieldZoomsAndElsewherePressesOk) {
    const QString file = copySample("landscape.jpg");
    const QByteArray before = fileHash(file);
    open({file}, "Brick Wall");
    // Shortcuts are weighed against the focus window's focus widget, as on a desktop.
    window->show();
    window->activateWindow();
    // Activation is granted by the window system some time after it is asked for, and keys sent
    // earlier would not meet the focus the test relies on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* field = window->findChild<ZoomLineEdit*>();
    ASSERT_TRUE(field);
    // The parent takes the focus and the keys, while the text is selected in the field itself.
    QWidget* box = field->parentWidget();
    QSignalSpy closed(window.get(), SIGNAL(mainWindowClosed()));
    // Return and the keypad's Enter are different key codes in Qt, so both are tried. Each types
    // another number, so the second pass cannot succeed on the zoom left by the first.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        const QString typed = key == Qt::Key_Return ? "150" : "75";
        box->setFocus();
        field->selectAll();
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, key);
        EXPECT_EQ(closed.count(), 0) << "the zoom field keeps its own Return and Enter";
        EXPECT_DOUBLE_EQ(field->currentZoom(), typed.toDouble() / 100);
        // The view's horizontal scale shows that the picture was really scaled and the number not
        // merely parsed: 150 has to give 1.5.
        EXPECT_DOUBLE_EQ(window->previewView()->transform().m11(), typed.toDouble() / 100);
    }
    EXPECT_EQ(fileHash(file), before);

    // With the focus out of the zoom field the same key has to reach the window's OK.
    window->previewView()->setFocus();
    QTest::keyClick(window->previewView(), Qt::Key_Return);
    EXPECT_EQ(closed.count(), 1) << "Return elsewhere is OK";
    EXPECT_EQ(window->closedAsCancel(), 0);
}

// The three passes are the Cancel button (0), Escape (1) and closing the window (2); the trace
// names the pass that failed.
TEST_F(WindowOkCancel, CancelEscapeAndCloseLeaveEveryFileAsItWas) {
    const QString a = copySample("landscape.jpg");
    const QString b = copySample("star.tif");
    const QByteArray hashA = fileHash(a), hashB = fileHash(b);
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        open({a, b}, "Brick Wall");
        // An edit is pending in each pass, so there is something for the cancel to discard.
        window->OnUIParameterChanged(intKeyOfEffect(), 7);
        QSignalSpy closed(window.get(), SIGNAL(mainWindowClosed()));
        QApplication::setActiveWindow(window.get());
        if (way == 0)
            QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(window->previewView(), Qt::Key_Escape);
        else
            window->close();
        EXPECT_EQ(closed.count(), 1);
        EXPECT_EQ(window->closedAsCancel(), 1);
        // The window goes before the filter service it was opened with, and the pointer is nulled
        // so that the next open() does not meet a destroyed service. The hashes are read after
        // that, so a write during the teardown would be noticed too.
        window.reset();
        destroyGeneralFilter(service);
        service = nullptr;
        EXPECT_EQ(fileHash(a), hashA);
        EXPECT_EQ(fileHash(b), hashB);
    }
}

TEST_F(WindowOkCancel, AnUnreadableFileStaysMarkedAndIsLeftUntouched) {
    const QString good = copySample("landscape.jpg");
    const QString bad = folder() + "/files/broken.jpg";
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    file.close();
    // Hashed after close(), when the written text has reached the file.
    const QByteArray badHash = fileHash(bad), goodHash = fileHash(good);
    open({good, bad}, "Brick Wall");
    // The file is found unreadable only when it is read, which may be after open() has returned,
    // so the test waits for it.
    ASSERT_TRUE(waitFor([&] { return window->unreadableFiles().size() == 1; }));
    EXPECT_EQ(window->batchStrip()->count(), 2) << "it stays in the strip";
    EXPECT_TRUE(window->notificationPanel()->isVisible());
    EXPECT_TRUE(window->notificationPanel()->message().contains("broken.jpg"));
    window->OnOk();
    // One bad file makes the status 1 but does not stop the batch: the good file is still
    // rendered, as its changed hash shows below.
    EXPECT_EQ(renderAccepted(), 1) << "as -no-ui: a file that failed";
    EXPECT_TRUE(renderLog.contains("rendered")) << renderLog.toStdString();
    EXPECT_EQ(fileHash(bad), badHash);
    EXPECT_NE(fileHash(good), goodHash);
}

TEST_F(WindowOkCancel, ADamagedFileThatStillGivesAPictureGetsANotice) {
    const QString damaged = copySample("landscape.jpg");
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // FF DA is the JPEG start-of-scan marker, after which the compressed picture data follows.
    // indexOf() gives -1 without a match, which the assertion below catches.
    const int sos = bytes.indexOf("\xFF\xDA");
    ASSERT_GT(sos, 0);
    // A stray restart marker inside the entropy-coded data.
    const int at = sos + (bytes.size() - sos) / 2;
    // The position is halfway from the marker to the end: with sos 600 in a file of 100600 bytes
    // it is 50600. Two bytes are overwritten and none inserted, so the length stays the same.
    bytes[at] = char(0xFF);
    bytes[at + 1] = char(0xD3);
    // readAll() left the position at the end, where a write would append. As the length is
    // unchanged, writing from the start replaces the whole file.
    file.seek(0);
    file.write(bytes);
    file.close();
    open({damaged}, "Brick Wall");
    ASSERT_TRUE(waitFor([&] { return window->notificationPanel()->isVisible(); }));
    EXPECT_TRUE(window->notificationPanel()->message().contains("corrupt data"))
        << window->notificationPanel()->message().toStdString();
    // A damaged file that still decodes gets the notice only; the unreadable list is for files
    // that give no picture.
    EXPECT_TRUE(window->unreadableFiles().isEmpty()) << "it renders";
}

TEST_F(WindowOkCancel, UnreadableHostTextsGetANotice) {
    open({copySample("landscape.jpg")}, "Brick Wall");
    const ParameterMap before = general->currentParameters();
    // One text has the colour prefix without its numbers, the other has letters before its number.
    for (const char* text : {"RGB: x", "abc 1179870840"}) {
        SCOPED_TRACE(text);
        // Hidden first, so the second text cannot pass on the notice of the first.
        window->HideNotifyPanel();
        // The signal is emitted directly, without a control, and carries a text for a key whose
        // value is otherwise a number.
        emit window->CurrentParametersChanged(keys::FilterMode, QString::fromLatin1(text));
        ASSERT_TRUE(window->notificationPanel()->isVisible());
        EXPECT_TRUE(window->notificationPanel()->message().contains(QString(text).toHtmlEscaped()));
        EXPECT_EQ(general->currentParameters(), before) << "the map stays until the user changes it";
    }
}

TEST(WindowProcess, NoDisplayWithoutNoUiExitsWithTwo) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    // A QT_QPA_PLATFORM inherited from the test run, such as offscreen, would let the program
    // start without a display, so it is removed along with the two display variables.
    env.remove("QT_QPA_PLATFORM");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(LUSTRANE_PROGRAM),
                  {QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/samples/star.tif")});
    ASSERT_TRUE(program.waitForFinished(60000));
    // 2 is kept apart from the 1 that stands for a file that failed, and the message has to name
    // the option that works without a display.
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(QString::fromLocal8Bit(program.readAllStandardError()).contains("-no-ui"));
}

TEST(WindowProcess, ADisplayThatPointsNowhereExitsAsNoDisplay) {
    // Returns the exit code with the error text. A crash gives -1, so Qt's own abort on a display
    // it cannot open would not pass for an exit code.
    const auto run = [](const QString& display) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        if (!display.isEmpty())
            env.insert("DISPLAY", display);
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(LUSTRANE_PROGRAM),
                      {QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/samples/star.tif")});
        // An ASSERT would return without a value, which a lambda with a result does not allow, so
        // this is an EXPECT.
        EXPECT_TRUE(program.waitForFinished(60000));
        return std::make_pair(program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
                              QString::fromLocal8Bit(program.readAllStandardError()));
    };
    const auto none = run(QString());
    const auto nowhere = run(":999");
    EXPECT_EQ(nowhere.first, 2) << nowhere.second.toStdString();
    // Both situations have to give the user the same message; only blanks and line ends around it
    // are ignored.
    EXPECT_EQ(nowhere.second.trimmed(), none.second.trimmed());
}

namespace {

QImage stripPicture(MultipleThumbnailsWidget* strip, int row) {
    const int size = strip->maximumItemSize();
    // One fixed format for all pictures, so comparing two of them depends on their colours;
    // transparency is dropped.
    return strip->item(row)->icon().pixmap(size, size).toImage().convertToFormat(QImage::Format_RGB32);
}

// Mean red minus mean blue over the middle of the picture.
double redOverBlue(const QImage& image) {
    // Covers the middle third in each direction: 90 x 60 pixels are read from x 30 to 59 and y 20
    // to 39, 600 in all. A pixel of red 200 and blue 50 adds 150, and a bluish picture gives a
    // negative mean.
    double sum = 0;
    int n = 0;
    for (int y = image.height() / 3; y < 2 * image.height() / 3; ++y)
        for (int x = image.width() / 3; x < 2 * image.width() / 3; ++x, ++n)
            sum += qRed(image.pixel(x, y)) - qBlue(image.pixel(x, y));
    // An empty or very small picture has no middle third: at 1 x 1 both loops run from 0 to below
    // 0, and the result is 0 instead of a division by zero.
    return n ? sum / n : 0;
}

} // namespace

TEST_F(WindowOkCancel, StripThumbnailsRenderEachFilesSettingAndFollowChanges) {
    open({copySample("landscape.jpg"), copySample("landscape.jpg", "second.jpg")}, "Brick Wall");
    ASSERT_TRUE(waitFor([&] { return window->thumbnailsIdle(); }));
    // The sky and lake are blue; the bricks are not.
    const QImage bricks = stripPicture(window->batchStrip(), 1);
    EXPECT_GT(redOverBlue(bricks), 20.0);
    // A change (all images selected) renders again; one made while a render runs aborts it.
    window->OnUIParameterChanged(keys::FilterMode, fourCC("luwO"));
    // The middle change goes back to the opening effect, so a thumbnail left over from an aborted
    // or outdated render would equal the bricks and fail below.
    window->OnUIParameterChanged(keys::FilterMode, fourCC("lubW"));
    window->OnUIParameterChanged(keys::FilterMode, fourCC("luwO"));
    ASSERT_TRUE(waitFor([&] { return window->thumbnailsIdle(); }));
    EXPECT_NE(stripPicture(window->batchStrip(), 1), bricks);
    EXPECT_EQ(adapter->imageSettings(adapter->imageIDs().at(1)).value(keys::FilterMode).toInt(),
              fourCC("luwO"));
}

TEST_F(WindowOkCancel, StripThumbnailsReadEachFileOnce) {
    const QString second = copySample("landscape.jpg", "second.jpg");
    open({copySample("landscape.jpg"), second}, "Brick Wall");
    ASSERT_TRUE(waitFor([&] { return window->thumbnailsIdle(); }));
    const QImage bricks = stripPicture(window->batchStrip(), 1);
    // A change renders from the picture read before: the file is not opened again.
    QFile file(second);
    // The file is emptied and filled with text after its first thumbnail, so reading it again
    // would put it on the unreadable list.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a picture any more");
    file.close();
    window->OnUIParameterChanged(keys::FilterMode, fourCC("luwO"));
    ASSERT_TRUE(waitFor([&] { return window->thumbnailsIdle(); }));
    EXPECT_TRUE(window->unreadableFiles().isEmpty());
    // The picture has to change as well, otherwise an empty list could simply mean that nothing
    // was rendered.
    EXPECT_NE(stripPicture(window->batchStrip(), 1), bricks);
}

// Edits stay in the window; the image's own setting is written once, when the window
// leaves the image for another or for OK.
TEST_F(WindowOkCancel, AnImagesSettingIsWrittenOnceOnASwitchAndOnOk) {
    auto counting = std::make_unique<CountingAdapter>();
    // open() takes over the adapter, so this plain pointer is kept for reading the counts; it does
    // not own the object.
    CountingAdapter* host = counting.get();
    open({copySample("landscape.jpg"), copySample("landscape.jpg", "second.jpg")}, "Brick Wall",
         std::move(counting));
    const int key = intKeyOfEffect();
    ASSERT_NE(key, 0);
    const int first = adapter->imageIDs().at(0), second = adapter->imageIDs().at(1);
    // Each image alone selected in turn, so that no edit goes to the other one.
    for (int row : {1, 0}) {
        // Row 0 comes last, so the first image ends as the current and only selected one, where
        // the counting starts.
        window->batchStrip()->GotoIndex(row, QItemSelectionModel::ClearAndSelect, true, false, false);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(adapter->currentImageIndex(), first);
    const int opening = general->currentParameters().value(key).toInt();
    // The switches above may have written settings already; from here the counts start at 0.
    host->writes.clear();
    for (int step = 1; step <= 3; ++step)
        window->OnUIParameterChanged(key, opening + step);
    EXPECT_EQ(host->writes.value(first), 0) << "no write per edit";

    window->batchStrip()->GotoIndex(1, QItemSelectionModel::ClearAndSelect, true, false, false);
    QCoreApplication::processEvents();
    ASSERT_EQ(adapter->currentImageIndex(), second);
    // Three edits make one write, and it carries the last of them: an opening 10 is stored as 13.
    EXPECT_EQ(host->writes.value(first), 1);
    EXPECT_EQ(adapter->imageSettings(first).value(key).toInt(), opening + 3);
    // Offsets other than the first image's 3, so a setting written to the wrong image would show.
    window->OnUIParameterChanged(key, opening + 7);
    window->OnUIParameterChanged(key, opening + 8);
    EXPECT_EQ(host->writes.value(second), 0);

    window->OnOk();
    EXPECT_EQ(host->writes.value(second), 1);
    // Still 1: OK writes the image the window is on and does not repeat the one it has left.
    EXPECT_EQ(host->writes.value(first), 1);
    EXPECT_EQ(adapter->imageSettings(second).value(key).toInt(), opening + 8);
}

// OK with one 16-bit TIFF and Finish Batch with three render as the program does after them,
// behind its progress dialog: where the effect draws nothing, every sample is the file's own.
TEST_F(WindowOkCancel, OkAndFinishBatchKeepASixteenBitTiffsSamplesWhereNothingIsDrawn) {
    const QString files = folder() + "/files/";
    QStringList originals;
    const Picture16 kinds[] = {Picture16::RgbaShape, Picture16::Rgb, Picture16::Grey};
    // One original of each kind, in the order of the pictures made below; the pass with one file
    // uses only the first.
    for (Picture16 kind : kinds)
        originals << writeSixteenBitGradient(files + QString("original%1.tif").arg(originals.size()), kind,
                                             160, 120);
    for (const int count : {1, 3}) {
        SCOPED_TRACE(count);
        QStringList pictures;
        for (int i = 0; i < count; ++i) {
            pictures << files + QString("picture%1.tif").arg(i);
            // QFile::copy() does not overwrite. Without the removal the second pass would keep
            // picture0.tif as the first pass rendered it and draw over it again.
            QFile::remove(pictures.back());
            QFile::copy(originals[i], pictures.back());
        }
        open(pictures, "Icicles");
        EXPECT_EQ(window->okButton()->text(), count == 1 ? "OK" : "Finish Batch");
        window->OnOk();
        ASSERT_EQ(window->closedAsCancel(), 0);
        StandAloneProgressAbort dialog;
        Renderer renderer;
        // The settings accepted by OK are read from the adapter, so the rendering comes before the
        // teardown.
        ASSERT_EQ(renderFilesBehindDialog(renderer, dialog, adapter.get(), adapter->imageIDs()), kResultDone);
        window.reset();
        destroyGeneralFilter(service);
        service = nullptr;
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            expectDrawnOnPartAndTheRestKept(originals[i], pictures[i]);
        }
    }
}
