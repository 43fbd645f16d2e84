#include "upload/BrowserOpener.h"

#include <QProcess>

namespace lustrane {

namespace {

std::function<bool(const QUrl&)>& installedOpener() {
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

bool openWithDesktopOpener(const QUrl& address) {
    // On the heap: an opener that stays (some desktops wait for the browser) has
    // opened the address and is left to end on its own.
    auto* opener = new QProcess;
    QObject::connect(opener, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), opener,
                     &QObject::deleteLater);
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            opener->deleteLater();
    });
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({address.toString(QUrl::FullyEncoded)});
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    opener->start();
    if (!opener->waitForStarted(3000))
        return false;
    if (!opener->waitForFinished(3000))
        return true;
    return opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
}

} // namespace

bool openInBrowser(const QUrl& address) {
    const auto& opener = installedOpener();
    return opener ? opener(address) : openWithDesktopOpener(address);
}

void setBrowserOpener(std::function<bool(const QUrl&)> opener) {
    installedOpener() = std::move(opener);
}

} // namespace lustrane
