#pragma once

#include "app/SettingLookup.h"
#include "app/StandaloneHostAdapter.h"
#include "effects/EffectFilters.h"
#include "filter/GeneralFilter.h"
#include "filter/ParameterKeys.h"
#include "presets/PresetReader.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QString>

#include <functional>
#include <memory>

namespace lustrane::test {

// One widget application for the whole test program, on the off-screen
// platform, with settings in a folder of this process only: ctest runs many of
// these side by side.
inline void ensureTestApplication(const char* organisation, const char* application) {
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static QByteArray name(application);
    static char* argv[] = {name.data(), nullptr};
    new QApplication(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromLatin1(organisation));
    QCoreApplication::setApplicationName(QString::fromLatin1(application));
    QStandardPaths::setTestModeEnabled(true);
    static QTemporaryDir settingsFolder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    QSettings().clear();
    registerEffectFilters();
    installPresetReaders();
}

inline void ensureUiApplication() {
    ensureTestApplication("LustraneUiTest", "test_ui");
}

inline QString sampleFile(const char* name) {
    return QStringLiteral(LUSTRANE_SOURCE_DIR "/resources/samples/") + name;
}

// Processes events until done() or the time-out; true when done() held.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // processEvents returns at once when nothing is pending: without a pause the loop kept
        // a core busy that the pool threads it waits for (a preview, a fill) needed.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done())
            QThread::msleep(1);
    }
    return true;
}

// The standalone adapter with one sample current and the filter service over it.
class PreviewHost {
public:
    explicit PreviewHost(const char* sample = "landscape.jpg") {
        ensureUiApplication();
        adapter = std::make_unique<StandaloneHostAdapter>();
        adapter->addFiles({sampleFile(sample)});
        ok = !adapter->imageIDs().isEmpty() && adapter->setCurrentImage(adapter->imageIDs().first(), true);
        service = createGeneralFilter(adapter.get(), 0);
        general = dynamic_cast<GeneralFilter*>(service);
    }
    ~PreviewHost() { destroyGeneralFilter(service); }
    PreviewHost(const PreviewHost&) = delete;
    PreviewHost& operator=(const PreviewHost&) = delete;

    std::unique_ptr<StandaloneHostAdapter> adapter;
    IGeneralFilter* service = nullptr;
    GeneralFilter* general = nullptr;
    bool ok = false;
};

} // namespace lustrane::test
