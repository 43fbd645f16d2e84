#include "link/ServerStart.h"

#include "app/StandaloneHostApplication.h"
#include "link/HostGoneBox.h"
#include "link/RemoteHostAdapter.h"
#include "link/transport/LinkNames.h"
#include "link/transport/ProxyBase.h"
#include "platform/NamedSharedMemory.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QDebug>
#include <QLoggingCategory>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <utility>

#include <unistd.h>

namespace lustrane::link {

namespace {

Q_LOGGING_CATEGORY(linkLog, "lustrane.link")

void printLine(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Closes every window (a modal one included) and leaves every event loop.
void endServing(int status) {
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    QCoreApplication::exit(status);
}

std::unique_ptr<IHostAdapter> makeAdapter(const QString& key, qint64 hostPid) {
    // Objects whose holders have all died (a crashed run) would otherwise stay.
    platform::NamedSharedMemory::removeAbandoned([](const std::string& name) { return isLinkObjectName(name); });
    setLinkDebugOutput([](const std::string& text) { qCDebug(linkLog) << text.c_str(); });

    auto adapter = std::make_unique<RemoteHostAdapter>(key, std::int32_t(hostPid));
    RemoteHostAdapter* a = adapter.get();
    // The host is gone: the text goes to standard error and, where there is a screen, into
    // a box that goes by itself well before the watch's last resort; then the run ends.
    auto said = std::make_shared<bool>(false);
    QObject::connect(a, &RemoteHostAdapter::hostGone, a, [a, said](const QString& text) {
        if (std::exchange(*said, true))
            return;
        printLine(text);
        // Nobody is left to hear how the window closes.
        QObject::disconnect(QCoreApplication::instance(), nullptr, a, nullptr);
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
            endServing(1);
        else
            showHostGoneBox(text, kHostGoneBoxMs, [] { endServing(1); });
    });
    QObject::connect(a, &RemoteHostAdapter::terminated, a, &endServing);
    installTerminationSignalFlag();
    const std::string channel = key.toStdString();
    a->watchHost([channel](int status) {
        // The main thread did not get to its end in time: the channel's objects go
        // with us, as an orderly end would have removed them.
        printLine(status == 1 ? QStringLiteral("The host has gone; the filter ends.")
                              : QStringLiteral("Stopped by a signal; the filter ends."));
        platform::NamedSharedMemory::removeAllNamed(
            [&channel](const std::string& name) { return isLinkObjectOfKey(name, channel); });
        _exit(status);
    });
    // The deadline ends the run in order, as msgExit does.
    QObject::connect(a, &RemoteHostAdapter::deadlinePassed, a, [] { QCoreApplication::exit(0); });
    QObject::connect(a, &RemoteHostAdapter::showUIRefused, a, [](const QString& text) { printLine(text); });
    return adapter;
}

} // namespace

void installServerStart() {
    StandaloneHostApplication::setServerAdapterFactory(&makeAdapter);
}

} // namespace lustrane::link
