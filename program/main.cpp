#include "app/AssertionHandler.h"
#include "app/StandaloneHostApplication.h"
#include "link/ServerStart.h"
#include "presets/PresetReader.h"
#include "ui/window/FilterWindow.h"
#include "ui/window/UploadCommand.h"
#include "upload/UploadCommand.h"

#include <QDir>
#include <QLibraryInfo>
#include <QTextCodec>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv) {
    lustrane::AssertionHandler::install(&lustrane::AssertionHandler::logToDebugOutput);

    // A run without a window needs no display, and neither does a refusal
    // on a machine that has none: Qt then draws off screen.
    bool headless = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    for (int i = 1; i < argc; ++i)
        headless = headless || strcasecmp(argv[i], "-no-ui") == 0;
    if (headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Pool threads look up the locale codec when they start; Qt 5 can deadlock
    // when several do so first at once, so make it exist before any starts.
    QTextCodec::codecForLocale();

    try {
        lustrane::StandaloneHostApplication app(argc, argv);
        lustrane::installPresetReaders();
        lustrane::link::installServerStart();
        lustrane::installFilterWindowFactory();
        lustrane::setUploadCommand(&lustrane::runUploadCommand);
        const QString folder = QCoreApplication::applicationDirPath();
        // Beside the program first, as a packaged product ships its plug-ins; then
        // the system's, where the image-format plug-ins that read reflection maps live.
        QCoreApplication::setLibraryPaths(
            {folder, folder + "/plugins", QLibraryInfo::location(QLibraryInfo::PluginsPath)});
        QTimer::singleShot(0, &app, &lustrane::StandaloneHostApplication::start);
        return app.exec();
    } catch (const std::exception&) {
    } catch (...) {
    }
    std::fputs(lustrane::StandaloneHostApplication::generalErrorMessage().toLocal8Bit().constData(), stderr);
    std::fputs("\n", stderr);
    return 1;
}
