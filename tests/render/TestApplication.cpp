// The render engine waits in local event loops, so the tests run inside one
// application object whose settings live in a temporary folder.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <QtGlobal>
#include <memory>

#include <gtest/gtest.h>

namespace {

class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_settings = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", m_settings->path().toLocal8Bit());
        static int argc = 1;
        static char name[] = "test_render";
        static char* argv[] = {name, nullptr};
        // Kept until exit: once one has been destroyed, Qt's global thread pool is gone.
        static QCoreApplication* app = new QCoreApplication(argc, argv);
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
