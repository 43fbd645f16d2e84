// The dialog and the client run on an event loop: one application object for the
// whole test program, its settings in a temporary folder, and every message of the
// run collected, so that tests can look for credentials in them.
#include "UploadTestSupport.h"

#include <QApplication>
#include <QMutex>
#include <QTemporaryDir>

#include <QtGlobal>
#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

namespace lustrane::test {

QStringList& capturedMessages() {
    static QStringList messages;
    return messages;
}

} // namespace lustrane::test

namespace {

QtMessageHandler g_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    static QMutex mutex;
    {
        QMutexLocker lock(&mutex);
        lustrane::test::capturedMessages().append(message);
    }
    if (g_previous)
        g_previous(type, context, message);
}

class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_settings = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", m_settings->path().toLocal8Bit());
        g_previous = qInstallMessageHandler(collect);
        static int argc = 1;
        static char name[] = "test_upload";
        static char* argv[] = {name, nullptr};
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
        QCoreApplication::setOrganizationName(QStringLiteral("LustraneTests"));
        QCoreApplication::setApplicationName(QStringLiteral("test_upload"));
    }
    void TearDown() override { m_settings.reset(); }

private:
    std::unique_ptr<QTemporaryDir> m_settings;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace
