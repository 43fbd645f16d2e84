// The render engine waits in local event loops and the error report is a
// dialog, so the tests run inside one application object whose settings live
// in a temporary folder.
#include <QApplication>
#include <QTemporaryDir>

#include <QtGlobal>
#include <memory>

#include <gtest/gtest.h>

namespace {

class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_settings = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", m_settings->path().toLocal8Bit());
        static int argc = 1;
        static char name[] = "test_render";
        static char* argv[] = {name, nullptr};
        // Kept until exit: Qt's platform plug-in frees its screens only then.
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
        QCoreApplication::setOrganizationName(QStringLiteral("LustraneTests"));
        QCoreApplication::setApplicationName(QStringLiteral("test_render"));
    }
    void TearDown() override { m_settings.reset(); }

private:
    std::unique_ptr<QTemporaryDir> m_settings;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace

// The offscreen platform's font set-up keeps a few blocks until exit; they
// are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
