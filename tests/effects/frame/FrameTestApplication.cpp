// The final render waits in local event loops, so the effect tests run inside
// one application object.
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {
class FrameApplication : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance())
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_effects";
        static char* argv[] = {name, nullptr};
        // Kept until exit: the platform plug-in frees its screens only then.
        static QGuiApplication* app = new QGuiApplication(argc, argv);
        (void)app;
    }
};
[[maybe_unused]] ::testing::Environment* const g_application =
    ::testing::AddGlobalTestEnvironment(new FrameApplication);
} // namespace
