#pragma once

#include <QApplication>

namespace linktest {

// The adapter and the program's windows want an application; offscreen, made once per process.
inline void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_link";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

} // namespace linktest
