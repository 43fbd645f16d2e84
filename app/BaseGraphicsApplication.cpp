/*
 * Sets up the filter program's application object and keeps two process-wide values, the window
 * factory and the space-bar flag. The constructor sets Qt's names, fits the thread pool to the
 * cores, then makes the filter environment and the effects available. The two values sit in
 * function-local statics and need no application object, so a factory can be installed before one
 * exists. No lock guards them, so use them from one thread.
 */
#include "app/BaseGraphicsApplication.h"

#include "app/AppFilterEnvironment.h"
#include "effects/EffectFilters.h"
#include "image/ParallelParts.h"

#include <QMainWindow>

namespace lustrane {

namespace {

BaseGraphicsApplication::MainWindowFactory& windowFactory() {
    static BaseGraphicsApplication::MainWindowFactory factory;
    return factory;
}

bool& spaceHeld() {
    static bool held = false;
    return held;
}

} // namespace

BaseGraphicsApplication::BaseGraphicsApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Both names come before anything that reads settings, because a default QSettings picks its
    // store by them.
    setOrganizationName(AppPaths::formerCompanyName());
    setApplicationName(AppPaths::applicationTitle());
    // Under taskset, in a container or with a CPU quota, threads beyond the usable cores only thrash.
    ParallelParts::fitPoolToCores();
    AppFilterEnvironment::install();
    registerEffectFilters();
}

void BaseGraphicsApplication::setMainWindowFactory(MainWindowFactory factory) {
    // An empty factory uninstalls the current one.
    windowFactory() = std::move(factory);
}

bool BaseGraphicsApplication::hasMainWindowFactory() {
    return static_cast<bool>(windowFactory());
}

std::shared_ptr<QMainWindow> BaseGraphicsApplication::createMainWindow(QWidget* parent, int kind) {
    return windowFactory() ? windowFactory()(parent, kind) : nullptr;
}

QString BaseGraphicsApplication::copyrightText() {
    return QCoreApplication::translate("BaseGraphicsApplication",
                                       "Copyright \u00a9 2026 Vantroke Imaging Ltd. All rights reserved.\n"
                                       "Lustrane is a trademark of Vantroke Imaging Ltd.");
}

bool BaseGraphicsApplication::spaceKeyHeld() {
    return spaceHeld();
}

void BaseGraphicsApplication::setSpaceKeyHeld(bool held) {
    spaceHeld() = held;
}

} // namespace lustrane
