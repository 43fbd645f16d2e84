#pragma once

#include "upload/BrowserOpener.h"

#include "FakeHostAdapter.h"
#include "TestFilter.h"
#include "UploadTestSupport.h"
#include "render/IImageIO.h"
#include "render/ImageFileError.h"
#include "upload/ToFlickrDialog.h"
#include "upload/TokenStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace lustrane::test {

// "Files" of the form "W H V" hold a W × H grey-ish RGB picture; "bad" does not
// load. What is written is a small stand-in for a JPEG that names its size.
class FakeImageIO : public IImageIO {
public:
    void readImage(const QString& path) override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw ImageFileError(QStringLiteral("The file does not exist."));
        const QStringList f = QString::fromUtf8(file.readAll()).trimmed().split(' ');
        if (f.size() != 3)
            throw ImageFileError(QStringLiteral("Not a picture."));
        m_image = std::make_shared<VTImageBuffer>(Rect(0, 0, f[0].toInt(), f[1].toInt()), 1, 3);
        std::memset(m_image->data, f[2].toInt(), static_cast<size_t>(m_image->rowBytes) * m_image->height());
    }
    std::shared_ptr<VTImageBuffer> currentImage() const override { return m_image; }
    void writeImage(const QString&, const QString& outputPath, const ParameterMap&,
                    const std::shared_ptr<VTImageBuffer>& image, float) override {
        QFile file(outputPath);
        if (!file.open(QIODevice::WriteOnly))
            throw ImageFileError(QStringLiteral("Permission denied."));
        file.write(QStringLiteral("JPEG %1 %2").arg(image->width()).arg(image->height()).toUtf8());
        written.append(outputPath);
    }
    QStringList written;

private:
    std::shared_ptr<VTImageBuffer> m_image;
};

class TestTokenStore : public TokenStore {
public:
    QString token;
    bool keeps = true;
    QString read() override { return token; }
    void write(const QString& t) override { token = t; }
    void remove() override { token.clear(); }
    bool persistent() const override { return keeps; }
};

// Answers every message box as it opens and records what it said.
class BoxAnswerer : public QObject {
public:
    struct Box {
        QString title;
        QString text;
        bool dialogShown; // an upload dialog was on screen when it opened
        QString informativeText;
        bool overTheDialog; // its centre inside the shown upload dialog's frame
    };
    // The button for a box; NoButton takes the box's first.
    std::function<QMessageBox::StandardButton(const QString& text)> choose;
    QList<Box> boxes;
    // When set, a picture of each box is written there before it is answered.
    QString pictureFolder;

    BoxAnswerer() {
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::poll);
        m_timer.start(5);
    }
    QStringList texts() const {
        QStringList list;
        for (const Box& b : boxes)
            list << b.title + "\n" + b.text;
        return list;
    }

private:
    void poll() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || box->property("answered").toBool())
                continue;
            box->setProperty("answered", true);
            bool shown = false, over = false;
            for (QWidget* other : QApplication::topLevelWidgets())
                if (qobject_cast<ToFlickrDialog*>(other) && other->isVisible()) {
                    shown = true;
                    over = over || other->frameGeometry().contains(box->frameGeometry().center());
                }
            boxes.append({box->windowTitle(), box->text(), shown, box->informativeText(), over});
            static int shot = 0;
            if (!pictureFolder.isEmpty())
                box->grab().save(QStringLiteral("%1/upload-box-%2.png").arg(pictureFolder).arg(++shot));
            QMessageBox::StandardButton which = choose ? choose(box->text()) : QMessageBox::NoButton;
            QAbstractButton* button = which != QMessageBox::NoButton ? box->button(which) : nullptr;
            if (!button && !box->buttons().isEmpty())
                button = box->buttons().first();
            if (button)
                QTimer::singleShot(0, button, &QAbstractButton::click);
        }
    }
    QTimer m_timer;
};

// Stands in for the browser: records every address and, for the authorisation
// page, grants the frob at the fake service as a user would.
class FakeBrowser : public QObject {
    Q_OBJECT
public:
    explicit FakeBrowser(FakeFlickrService& fake) : m_fake(fake) {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        setBrowserOpener([this](const QUrl& url) {
            if (!starts)
                return false;
            open(url);
            return true;
        });
    }
    ~FakeBrowser() override {
        setBrowserOpener({});
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    QList<QUrl> opened;
    bool grants = true;
    // False: no browser opens, as on a desktop without one.
    bool starts = true;

public slots:
    void open(const QUrl& url) {
        opened.append(url);
        if (grants && url.path().endsWith(QLatin1String("/services/auth/")))
            m_fake.grantedFrob = QUrlQuery(url).queryItemValue(QStringLiteral("frob"));
    }

private:
    FakeFlickrService& m_fake;
};

// A fake service, a batch of picture files, a token store and a browser of the
// test's own; every run's messages, boxes and labels are searched for credentials.
class DialogFixture : public ::testing::Test {
protected:
    FakeFlickrService fake{kSecret};
    FakeBrowser browser{fake};
    BoxAnswerer answerer;
    FakeHostAdapter host;
    std::shared_ptr<FakeImageIO> io = std::make_shared<FakeImageIO>();
    TestTokenStore store;
    QTemporaryDir pictures;
    QTemporaryDir temporaryRoot;
    QList<int> ids;

    void SetUp() override {
        QSettings().clear();
        capturedMessages().clear();
    }
    void TearDown() override {
        const QStringList secrets{fake.issuedToken, QStringLiteral("tok-stored-1")};
        for (const QString& text : capturedMessages() + answerer.texts())
            EXPECT_FALSE(leaksCredential(text, secrets)) << text.toStdString();
        QSettings().clear();
    }
    void addPicture(const QString& name, const QByteArray& content = "40 30 100") {
        const QString path = pictures.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        const int id = 10 + static_cast<int>(ids.size());
        host.names[id] = path;
        ids.append(id);
    }
    UploadEnvironment environment() {
        UploadEnvironment env;
        env.service = serviceAt(fake.baseUrl());
        env.host = &host;
        env.makeFilter = [] { return std::make_shared<TestFilter>(); };
        env.imageIO = io;
        env.tokens = &store;
        env.temporaryParent = temporaryRoot.path();
        return env;
    }
    // Runs the dialog's exec with script started from its event loop; a dialog
    // still open when the script ends, or after a minute, is rejected.
    static int run(ToFlickrDialog& dialog, const std::function<void()>& script) {
        QTimer::singleShot(0, &dialog, [&dialog, script] {
            script();
            if (dialog.isVisible())
                dialog.reject();
        });
        QTimer::singleShot(60000, &dialog, &QDialog::reject);
        return dialog.exec();
    }
    // Files left in the temporary folders of the upload.
    QStringList leftoverFiles() const {
        QStringList files;
        QDir root(temporaryRoot.path());
        for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& file : QDir(root.filePath(folder)).entryList(QDir::Files | QDir::Hidden))
                files << folder + "/" + file;
        return files;
    }
    QStringList leftoverEntries() const {
        return QDir(temporaryRoot.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    template <class T> static T* child(QWidget& dialog, const char* name) {
        return dialog.findChild<T*>(QLatin1String(name));
    }
};

} // namespace lustrane::test
