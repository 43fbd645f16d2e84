#pragma once

#include <QApplication>

namespace lustrane::test {

// One widget application for the rest of the process, on the off-screen
// platform: once one has been destroyed, Qt's global thread pool is gone for
// every later test.
inline void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

} // namespace lustrane::test
