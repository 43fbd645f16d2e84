#include <QTextCodec>
#include <QThreadPool>

#include "platform/CoreCount.h"
#include <QtGlobal>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps what it loaded for widgets' text until exit, by design, and
// so does D-Bus, which the platform plugin of a real display opens; the leak
// checker would fail every widget test on them.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif

// Qt 5 can deadlock when the first threads of the global pool all look up the
// locale codec at once (they name themselves on start). Without an application
// object nobody has done it on the main thread yet, so do it here.
int main(int argc, char** argv) {
    QTextCodec::codecForLocale();
    // The product's pool: as many threads as the cores the tests may use.
    QThreadPool::globalInstance()->setMaxThreadCount(lustrane::platform::usableCoreCount());
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Helpers of the last parallel loop may still be starting; one that names
    // itself while exit tears down Qt's statics crashes. An application object
    // would wait for them, so wait as it does.
    QThreadPool::globalInstance()->waitForDone();
    // CTest runs several tests a process: a process whose tests were all
    // skipped says so with the code it was given, so that it is not counted as passed.
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    const int skippedCode = qEnvironmentVariableIntValue("LUSTRANE_ALL_SKIPPED_EXIT");
    if (result == 0 && skippedCode > 0 && run.successful_test_count() == 0 && run.skipped_test_count() > 0)
        return skippedCode;
    return result;
}
