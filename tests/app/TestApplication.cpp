/*
 * Keeps argc and argv static because QApplication holds on to them for its whole life; a platform
 * already set is left alone.
 */
#include "TestApplication.h"

#include <QApplication>

namespace lustrane::test {

void ensureTestApplication() {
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
