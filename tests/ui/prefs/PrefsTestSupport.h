/*
 * Gives the preference tests a common ground: an isolated store and folder, and answers prepared
 * in advance. PrefsFixture registers its questions object while a test runs, so code that would
 * open a message box, a chooser or a browser calls the scripted overrides. A test fills the answer
 * queues, triggers the dialog, and then inspects the recorded lists. The file helpers write and
 * read the raw bytes on which the comparisons rest.
 */
#pragma once

#include "../UiTestSupport.h"

#include "app/AppFilterEnvironment.h"
#include "ui/prefs/PreferencesQuestions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <deque>

namespace lustrane::test {

// Answers every question of the preferences from queues and records what was asked.
class ScriptedPreferencesQuestions : public PreferencesQuestions {
public:
    std::deque<FolderCopyAnswer> copyAnswers;
    std::deque<ReplaceAnswer> replaceAnswers;
    // Left empty, this acts like a chooser that was cancelled.
    QString chosenFolder;
    bool urlOpens = true;
    QStringList asked;
    QStringList warnings;
    QStringList reports;
    QList<QUrl> opened;

    FolderCopyAnswer askCopyToNewFolder(QWidget*) override {
        asked << QStringLiteral("copy?");
        return pop(copyAnswers, FolderCopyAnswer::Cancel);
    }
    ReplaceAnswer askReplace(const QString& fileName) override {
        asked << QStringLiteral("replace ") + fileName;
        return pop(replaceAnswers, ReplaceAnswer::Stop);
    }
    void warn(const QString& text) override { warnings << text; }
    // Notices go into the same list as warnings, so a test that counts warnings counts both.
    void notice(QWidget*, const QString& text) override { warnings << text; }
    QString chooseFolder(QWidget*, const QString&) override { return chosenFolder; }
    void showReport(QWidget*, const QString& html) override { reports << html; }
    bool openUrl(const QUrl& url) override {
        opened << url;
        return urlOpens;
    }

private:
    // Answers are used up in order. An empty queue gives the fallback, which the callers set to
    // Cancel or Stop, so an unexpected question does not start a copy or a replacement.
    template <class T> static T pop(std::deque<T>& queue, T fallback) {
        if (queue.empty())
            return fallback;
        T v = queue.front();
        queue.pop_front();
        return v;
    }
};

// A filter service over one sample, an empty settings store, a user folder of the test's
// own and scripted answers.
class PrefsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<PreviewHost>();
        AppFilterEnvironment::install();
        ASSERT_TRUE(host->general);
        QSettings().clear();
        ASSERT_TRUE(root.isValid());
        userFolder = root.path() + "/user";
        QDir().mkpath(userFolder);
        // This has to follow the clear above, which would wipe it.
        QSettings().setValue("User Folder", userFolder);
        setPreferencesQuestions(&questions);
    }
    void TearDown() override {
        // The registered pointer refers to a member of this fixture, so it is withdrawn before the
        // fixture is destroyed.
        setPreferencesQuestions(nullptr);
        QSettings().clear();
        host.reset();
    }
    static QByteArray storeBytes() {
        QSettings settings;
        // QSettings writes with a delay. Without the sync the file could still hold older bytes.
        settings.sync();
        QFile file(settings.fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        // QFile does not create missing folders, so the parents are made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A failed assertion leaves only this helper, and the calling test carries on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }
    static QByteArray readFile(const QString& path) {
        QFile file(path);
        // The marker keeps a missing file apart from one that exists but is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    std::unique_ptr<PreviewHost> host;
    QTemporaryDir root;
    QString userFolder;
    ScriptedPreferencesQuestions questions;
};

} // namespace lustrane::test
