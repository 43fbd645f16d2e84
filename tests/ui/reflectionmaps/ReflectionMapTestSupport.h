/*
 * Gives the map library tests a private pair of folders and stands in for the user who answers its
 * questions. SetUp points the library's services at a temporary folder, empties both map caches
 * and installs the fixture itself as the question handler; TearDown takes all of that back. A test
 * queues its answers before it calls the library, and the handler takes them from the front, one
 * per question. What was asked or told is kept in lists such as edited, questions and notices for
 * the test to check afterwards.
 */
#pragma once

#include "tests/ui/UiTestSupport.h"

#include "renderkit/reflection/ReflectionMapServices.h"
#include "ui/reflectionmaps/ReflectionMapLibrary.h"
#include "ui/reflectionmaps/ReflectionMapQuestions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <deque>

namespace lustrane::test {

// A factory and a user settings folder in a temporary folder, installed as the library's
// folders, with empty caches; the questions answered from lists.
class MapLibraryFixture : public ::testing::Test, public ReflectionMapQuestions {
protected:
    void SetUp() override {
        ensureUiApplication();
        // The filter service registers the parameters, 'RfMp' among them, as the program does.
        static PreviewHost host;
        // The host is static, so the first test builds it and later tests in the process share it.
        // A failure here ends SetUp before anything is installed.
        ASSERT_TRUE(host.general);
        ASSERT_TRUE(root.isValid());
        factoryRoot = root.path() + "/factory";
        userRoot = root.path() + "/user";
        // Only the factory folder is made; the user folder stays missing, so a test can see
        // whether the library makes it.
        QDir().mkpath(factoryRoot + "/ReflectionMaps");
        ReflectionMapServices services;
        // The lambdas keep their own copies of the paths and so don't depend on the fixture's
        // members.
        services.factorySettingsFolder = [f = factoryRoot] { return f; };
        services.userSettingsFolder = [u = userRoot] { return u; };
        setReflectionMapServices(services);
        factoryMapCache().clear();
        userMapCache().clear();
        setReflectionMapQuestions(this);
    }
    void TearDown() override {
        // The handler is a plain pointer to this fixture, which is destroyed after TearDown, so it
        // is withdrawn first.
        setReflectionMapQuestions(nullptr);
        setReflectionMapServices(ReflectionMapServices());
        factoryMapCache().clear();
        userMapCache().clear();
    }

    QString factoryFolder() const { return factoryRoot + "/ReflectionMaps/"; }
    QString userFolder() const { return userRoot + "/ReflectionMaps/"; }

    static void writeJpeg(const QString& path, QColor color = QColor(120, 160, 200)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(32, 16, QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(path, "JPG")) << path.toStdString();
    }
    // Unlike writeJpeg, this makes no folder: the one in the path must exist, or the open fails.
    static void writeBytes(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QStringList filesIn(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::System, QDir::Name);
    }

    // Answers.
    QString chooseImportFile(QWidget*, const QString& start) override {
        importStarts.append(start);
        return takeFront(importAnswers);
    }
    QString chooseExportFolder(QWidget*, const QString&) override { return takeFront(exportAnswers); }
    // The request is recorded before it is answered, so edited also grows when the edit is
    // refused. An empty queue or an answer that is not valid means refusal and leaves info as it
    // was. Otherwise only category, name and description are taken over, and the map keeps its own
    // file.
    bool editMap(QWidget*, ReflectionMapInfo& info) override {
        edited.push_back(info);
        if (editAnswers.empty())
            return false;
        const ReflectionMapInfo answer = editAnswers.front();
        editAnswers.pop_front();
        if (!answer.valid)
            return false;
        info.category = answer.category;
        info.name = answer.name;
        info.description = answer.description;
        return true;
    }
    bool confirm(QWidget*, const QString& question) override {
        questions.append(question);
        return confirmAnswer;
    }
    void notice(QWidget*, Notice kind, const QString& text) override { notices.push_back({kind, text}); }

    static QString takeFront(std::deque<QString>& answers) {
        // front() on an empty deque is undefined, so a question without a queued answer gets a
        // null string.
        if (answers.empty())
            return QString();
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
    static ReflectionMapInfo answer(const QString& category, const QString& name,
                                    const QString& description = {}) {
        return ReflectionMapInfo(category, name, description, QString(), QString());
    }

    QTemporaryDir root;
    QString factoryRoot;
    QString userRoot;
    std::deque<QString> importAnswers;
    std::deque<QString> exportAnswers;
    std::deque<ReflectionMapInfo> editAnswers;
    std::vector<ReflectionMapInfo> edited;
    QStringList importStarts;
    QStringList questions;
    bool confirmAnswer = true;
    std::vector<std::pair<Notice, QString>> notices;
};

} // namespace lustrane::test
