#include "link/ServerStart.h"

#include "app/StandaloneHostApplication.h"
#include "link/RemoteHostAdapter.h"
#include "link/transport/LinkNames.h"
#include "link/transport/ProxyBase.h"
#include "platform/NamedSharedMemory.h"

#include <QApplication>
#include <QDebug>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>

namespace lustrane::link {

namespace {

Q_LOGGING_CATEGORY(linkLog, "lustrane.link")

void printLine(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

bool windowShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}

std::unique_ptr<IHostAdapter> makeAdapter(const QString& key, qint64 hostPid) {
    // Objects whose holders have all died (a crashed run) would otherwise stay.
    platform::NamedSharedMemory::removeAbandoned([](const std::string& name) { return isLinkObjectName(name); });
    setLinkDebugOutput([](const std::string& text) { qCDebug(linkLog) << text.c_str(); });

    auto adapter = std::make_unique<RemoteHostAdapter>(key, std::int32_t(hostPid));
    RemoteHostAdapter* a = adapter.get();
    QObject::connect(a, &RemoteHostAdapter::hostGone, a, [](const QString& text) {
        if (windowShown())
            QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Lustrane"), text);
        else
            printLine(text);
        QCoreApplication::exit(1);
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
