#include "app/AssertionHandler.h"
#include "app/FileNameCodec.h"
#include "app/StandaloneHostApplication.h"
#include "app/console/CommandLine.h"
#include "link/ServerStart.h"
#include "platform/RuntimeFolder.h"
#include "platform/XDisplay.h"
#include "presets/PresetReader.h"
#include "stats/UsageStatisticsInstall.h"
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
    // Without XDG_RUNTIME_DIR Qt warns on every start, even for --help.
    lustrane::platform::providePrivateRuntimeFolder();

    // A run without a window needs no display, and neither does a refusal
    // on a machine that has none: Qt then draws off screen.
    bool headless = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    for (int i = 1; i < argc; ++i)
        headless = headless || strcasecmp(argv[i], "-no-ui") == 0 ||
                   lustrane::CommandLine::isHelpOption(QString::fromLocal8Bit(argv[i]));
    // A display that points nowhere counts as none: Qt would abort the program on it.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    bool offscreen = headless && platform.isEmpty();
    if (!offscreen && (platform.isEmpty() || platform.startsWith("xcb")))
        offscreen = !lustrane::platform::canConnectToXDisplay(nullptr);
    if (offscreen)
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Pool threads look up the locale codec when they start; Qt 5 can deadlock
    // when several do so first at once, so make it exist before any starts.
    // Names that are not UTF-8 then keep their bytes from argv to open().
    lustrane::installFileNameCodec();

    try {
        lustrane::StandaloneHostApplication app(argc, argv);
        lustrane::installPresetReaders();
        lustrane::link::installServerStart();
        lustrane::installFilterWindowFactory();
        lustrane::installUsageStatistics();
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
